// A label analysis object on an empty frame, for the tests of its profile operations.
#pragma once

#include "Log.h"
#include "ifinder/Cal.h"
#include "ifinder/FullCal.h"
#include "ifinder/ImageEnvironment.h"
#include "ifinder/RawImage.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

class FullCalFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); }
    static void TearDownTestSuite() { qInstallMessageHandler(nullptr); }
    // The log lines the tests read are written at TRACE.
    void SetUp() override { Log::Instance()->setLogLevel(QStringLiteral("TRACE")); }

    // The texts of console log lines captured from Qt's debug output, without stamp and location.
    static QStringList consoleTexts(const QStringList& messages)
    {
        QStringList texts;
        for (QString line : messages) {
            if (!line.startsWith(QLatin1Char('"')))
                continue;
            line = line.mid(1);
            line.chop(2);
            texts << line.mid(line.indexOf(QStringLiteral(": ")) + 2);
        }
        return texts;
    }

    ImageEnvironment env;
    RawImage frame{0, 0, 0, 0, env};
    Cal current;
    Cal preset;
    FullCal cal{&frame, current, preset, 44.0, false};
};
