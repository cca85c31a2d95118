// The contact-sheet tool oxellcdsheet run as a program: one sheet per language that an ordinary
// image reader opens.
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LcdSheetTool, WritesOneSheetPerLanguageThatQtsDefaultReaderOpens)
{
    QTemporaryDir dir;
    QProcess tool;
    // The tool is found at ../tools from the test binary's folder and given one output name, from
    // which it derives each language's sheet name.
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/oxellcdsheet"),
               {dir.filePath(QStringLiteral("sheet.png"))});
    // Allows four minutes before the run counts as hung; failing here stops the test.
    ASSERT_TRUE(tool.waitForFinished(240000));
    ASSERT_EQ(tool.exitStatus(), QProcess::NormalExit);
    // Shows the tool's stderr when it exits with an error.
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QStringList expected = {"sheet-english.png", "sheet-french.png", "sheet-german.png", "sheet-italian.png",
                                  "sheet-spanish.png"};
    // Sorted by name, the listing must equal the list exactly, so any extra file fails too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), expected);
    QImage first;
    for (const QString& name : expected) {
        QImageReader reader(dir.filePath(name));
        const QImage sheet = reader.read();
        ASSERT_FALSE(sheet.isNull()) << name.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_LE(sheet.width(), 8192) << name.toStdString();
        EXPECT_LE(sheet.height(), 8192) << name.toStdString();
        // The first sheet is the reference that each later sheet must differ from.
        if (first.isNull())
            first = sheet;
        else
            EXPECT_NE(sheet, first) << name.toStdString() << " shows the same screens as " << expected[0].toStdString();
    }
}

}  // namespace
