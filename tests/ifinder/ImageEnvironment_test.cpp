// Tests of the imaging environment: initial values, reset and its XML element's exact text.
#include "ifinder/ImageEnvironment.h"

#include "support/RecordXml.h"
#include "oxeldata/DomText.h"
#include "ifinder/RawImage.h"
#include "QtPrinters.h"

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {


TEST(ImageEnvironment, ConstructorsSetTheInitialValues)
{
    // Where the number text is omitted it defaults to "0"; where the scale is omitted it defaults
    // to 44.75.
    const ImageEnvironment both(QStringLiteral("77"), 40.5);
    const ImageEnvironment scale(40.5);
    const ImageEnvironment number(QStringLiteral("77"));
    const ImageEnvironment plain;
    EXPECT_EQ(both.numberText, QStringLiteral("77"));
    EXPECT_EQ(both.ppm, 40.5);
    EXPECT_EQ(scale.numberText, QStringLiteral("0"));
    EXPECT_EQ(scale.ppm, 40.5);
    EXPECT_EQ(number.ppm, 44.75);
    EXPECT_EQ(plain.ppm, 44.75);
    EXPECT_EQ(plain.numberText, QStringLiteral("0"));
    EXPECT_EQ(plain.exhaustCTemp, -10000.0);
    EXPECT_EQ(plain.intakeCTemp, -10000.0);
    EXPECT_TRUE(plain.dateText.isEmpty());
    EXPECT_TRUE(plain.analyzers.isEmpty());
    EXPECT_FALSE(plain.fromFile);
    EXPECT_FALSE(plain.previouslySpun);
}

TEST(ImageEnvironment, ResetAfterFileLoadKeepsScaleNumberAndDate)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/e.raw");
    ImageEnvironment written(QStringLiteral("4321"), 41.0);
    written.dateText = QStringLiteral("2312312358");
    written.exhaustCTemp = 20.0;
    written.previouslySpun = true;
    // The environment goes into the written raw file together with a 2 x 2 frame of four samples.
    RawImage frame(2, 2, 0, 0, written);
    for (int i = 0; i < 4; ++i)
        frame.append(7);
    frame.setBayer(RawImage::gr);
    ASSERT_TRUE(frame.writeFile(path));

    ImageEnvironment env;
    // Loading the file fills env from the header written above.
    RawImage loaded(path, env);
    // These fields are set after loading so that reset() has something to clear.
    env.intakeCTemp = 30.0;
    env.analyzers << QStringLiteral("fa.01.02.20240101");
    env.reset();
    // reset() keeps the scale, number and date that were read from the file, but clears the flags,
    // both temperatures (back to -10000) and the analyzers.
    EXPECT_EQ(env.ppm, 41.0);
    EXPECT_EQ(env.numberText, QStringLiteral("4321"));
    EXPECT_EQ(env.dateText, QStringLiteral("2312312358"));
    EXPECT_FALSE(env.fromFile);
    EXPECT_FALSE(env.previouslySpun);
    EXPECT_EQ(env.exhaustCTemp, -10000.0);
    EXPECT_EQ(env.intakeCTemp, -10000.0);
    EXPECT_TRUE(env.analyzers.isEmpty());
}

TEST(ImageEnvironment, DefaultElementText)
{
    const ImageEnvironment env;
    // Only analyzers, ppm and both temperatures are written, in that order, each as a child named
    // after its field. The number, date and flags do not appear.
    EXPECT_EQ(writtenUnderRoot(env, QStringLiteral("imgEnvironment")),
              QStringLiteral("<SampleData>\n"
                             "  <imageEnvironment name=\"imgEnvironment\">\n"
                             "    <imageEnvironment name=\"analyzers\" value=\"\"/>\n"
                             "    <imageEnvironment name=\"ppm\" value=\"44.75\"/>\n"
                             "    <imageEnvironment name=\"intakeCTemp\" value=\"-10000\"/>\n"
                             "    <imageEnvironment name=\"exhaustCTemp\" value=\"-10000\"/>\n"
                             "  </imageEnvironment>\n"
                             "</SampleData>\n"));
}

TEST(ImageEnvironment, ElementTextJoinsAnalyzersAndWritesSixDigits)
{
    ImageEnvironment env;
    env.analyzers << QStringLiteral("fa.01.09.20131107") << QStringLiteral("tc.02.00.20130101");
    env.ppm = 44.0;
    env.intakeCTemp = 1024;
    // (75 - 32) * 5 / 9 is 23.888..., which is written with six significant digits as 23.8889,
    // while 44.0 is written as "44".
    env.exhaustCTemp = (75.0 - 32) * 5 / 9;
    EXPECT_EQ(writtenUnderRoot(env, QStringLiteral("x")),
              QStringLiteral("<SampleData>\n"
                             "  <imageEnvironment name=\"x\">\n"
                             "    <imageEnvironment name=\"analyzers\" value=\"fa.01.09.20131107,tc.02.00.20130101\"/>\n"
                             "    <imageEnvironment name=\"ppm\" value=\"44\"/>\n"
                             "    <imageEnvironment name=\"intakeCTemp\" value=\"1024\"/>\n"
                             "    <imageEnvironment name=\"exhaustCTemp\" value=\"23.8889\"/>\n"
                             "  </imageEnvironment>\n"
                             "</SampleData>\n"));
}

}  // namespace
