// Camera acquisitions on the simulated sensor and frame store: pixels, flags, faults and aborts.
#include "machine/OxelCamera.h"

#include "support/CameraRig.h"
#include "support/FakeMachineClock.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <condition_variable>

namespace {

// The waits of one whole acquisition of `rows` rows, in milliseconds: pulse, pulse, 20 exposure
// steps, pulse, 20 acquisition steps, then one settle per row.
std::vector<int> waitsOfARun(int rows)
{
    // For 4 rows: 2 + 20 + 1 + 20 + 4 gives 47 waits. Each run of twenty 100 ms steps is the 2000
    // ms that a later test ties to WAIT_STEPS * WAIT_STEP_MS.
    std::vector<int> waits{1, 1};
    waits.insert(waits.end(), 20, 100);
    waits.push_back(1);
    waits.insert(waits.end(), 20, 100);
    waits.insert(waits.end(), rows, 1);
    return waits;
}

class CameraAcquisitionTest : public ::testing::Test {
protected:
    // A failed start is recorded, but the test body still runs.
    CameraAcquisitionTest() { EXPECT_TRUE(rig.start()); }

    // The flags of an ended run, in the order acquisition, transfer, save complete, aborted.
    std::vector<bool> flags() const
    {
        // Tests call this after rig.acquire or camera.wait has returned.
        const OxelCamera& c = *rig.camera;
        return {c.imageAcquisitionComplete(), c.imageTransferComplete(), c.imageSaveComplete(),
                c.imageAcquisitionAborted()};
    }
    // A scene covering the window, painted, and published.
    static void publishScene(short firstRow, short firstCol, short height, short width, ImageEnvironment& env)
    {
        // Painted by CameraRig::paint, so each pixel depends only on its sensor position. A frame
        // read from any window can be compared with a second image painted for that window.
        RawImage scene(width, height, firstRow, firstCol, env);
        CameraRig::paint(scene);
        // A failed ASSERT leaves only this helper, so the calling test carries on.
        ASSERT_TRUE(CameraRig::publish(scene));
    }
    // Files in the folder of the saved image other than the published scene's folder.
    QStringList filesBesideTheImage() const
    {
        // Lists only files directly in the rig's root, so any extra or partial file written there
        // changes the list.
        return QDir(rig.root.path()).entryList(QDir::Files);
    }

    // Declared before rig, so it is built first and destroyed last. It captures whatever the rig
    // logs from start to teardown.
    LogCapture log;
    CameraRig rig;
};

// Wraps the frame store and asks the camera to abort when a given row is selected.
class AbortingStore : public SimSpiDevice {
public:
    // Forwards every call to the wrapped store and adds only the abort hook in write.
    explicit AbortingStore(SimFrameStore& store) : store(store) {}
    bool open() override { return store.open(); }
    bool configure(SpiDev::Setting s, quint32 v) override { return store.configure(s, v); }
    qint64 write(const quint8* data, qint64 length) override
    {
        // Counts every write, whatever its length.
        ++rowsSelected;
        // A two-byte write is read as a big-endian row number: bytes 0x03 and 0x84 give 900, the
        // row used in the mid-frame test. The default of -1 never matches, because the value
        // ranges from 0 to 65535. The abort is asked before the write reaches the store.
        if (length == 2 && ((data[0] << 8) | data[1]) == abortAtRow)
            camera->abortImageAcquisition();
        return store.write(data, length);
    }
    qint64 read(quint8* data, qint64 length) override { return store.read(data, length); }
    bool close() override { return store.close(); }

    SimFrameStore& store;
    // Must be set after the rig has started and before abortAtRow can match.
    OxelCamera* camera = nullptr;
    int abortAtRow = -1;
    int rowsSelected = 0;
};

}  // namespace

TEST_F(CameraAcquisitionTest, TubeAndLabelImagesHoldTheScenePixelsOfTheirWindow)
{
    // type picks the image kind; shutter is the value expected in sensor register 0x09 after the
    // run.
    struct Case { const char* name; short row, col, height, width; int type; unsigned short shutter; };
    const Case cases[] = {
        {"tube", CameraRig::TUBE_ROW, CameraRig::TUBE_COL, CameraRig::TUBE_HEIGHT, CameraRig::TUBE_WIDTH, 3, 250},
        {"label", CameraRig::LABEL_ROW, CameraRig::LABEL_COL, CameraRig::LABEL_HEIGHT, CameraRig::LABEL_WIDTH, 0, 1500},
    };
    for (const Case& c : cases) {
        // The scene is larger than the window on every side, so an offset read shows.
        RawImage scene(short(c.width + 20 > 2592 ? 2592 : c.width + 20), short(c.height + 20), short(c.row - 10),
                       short(c.col == 0 ? 0 : c.col - 10), rig.environment);
        CameraRig::paint(scene);
        ASSERT_TRUE(CameraRig::publish(scene));
        RawImage expected(c.width, c.height, c.row, c.col, rig.environment);
        CameraRig::paint(expected);

        RawImage frame(c.width, c.height, c.row, c.col, rig.environment);
        rig.acquire(frame, c.type);
        // expected is painted for the same window, so equality shows the camera read exactly the
        // window's rows and columns, with no offset.
        EXPECT_EQ(*frame.getPixels(), *expected.getPixels()) << c.name;
        EXPECT_EQ(frame.getBayer(), RawImage::gr) << c.name;
        EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, false})) << c.name;
        EXPECT_TRUE(rig.camera->imageSaveSuccessful()) << c.name;
        // 250 for tube type 3 and 1500 for label type 0.
        EXPECT_EQ(rig.sensor.value(0x09), c.shutter) << c.name;
        EXPECT_TRUE(rig.faults().empty()) << c.name;

        ImageEnvironment env;
        // A fresh environment, so the file alone must carry the pixels, the origin and the Bayer
        // code.
        const RawImage saved(rig.file, env);
        EXPECT_EQ(*saved.getPixels(), *expected.getPixels()) << c.name;
        EXPECT_EQ(saved.getFirstRow(), c.row) << c.name;
        EXPECT_EQ(saved.getFirstCol(), c.col) << c.name;
        EXPECT_EQ(saved.getBayer(), RawImage::gr) << c.name;
    }
}

TEST_F(CameraAcquisitionTest, PixelsOutsideTheSceneReadAsBackground)
{
    // The scene covers the label window's right half only.
    publishScene(CameraRig::LABEL_ROW, CameraRig::LABEL_COL + 418, CameraRig::LABEL_HEIGHT, 418, rig.environment);
    RawImage frame(CameraRig::LABEL_WIDTH, CameraRig::LABEL_HEIGHT, CameraRig::LABEL_ROW, CameraRig::LABEL_COL,
                   rig.environment);
    rig.acquire(frame, 2);
    // The frame keeps its full size even where the scene has no pixels.
    ASSERT_EQ(frame.getPixels()->size(), qsizetype(CameraRig::LABEL_WIDTH) * CameraRig::LABEL_HEIGHT);
    for (short r : {short(0), short(399)}) {
        // Columns 0 to 417 lie left of the scene.
        EXPECT_EQ(frame.getPixel(r, 0, 0), SimFrameStore::BACKGROUND);
        EXPECT_EQ(frame.getPixel(r, 417, 0), SimFrameStore::BACKGROUND);
        const int sensorRow = CameraRig::LABEL_ROW + r, sensorCol = CameraRig::LABEL_COL + 418;
        // Column 418 is the scene's first column and holds the painted value (row * 2593 + col *
        // 7) masked to 12 bits.
        EXPECT_EQ(frame.getPixel(r, 418, 0), (sensorRow * 2593 + sensorCol * 7) & 0x0FFF);
    }
    // Without a scene file, every pixel is background.
    QFile::remove(PathRoot::map(SimFrameStore::sceneFile()));
    RawImage next(CameraRig::LABEL_WIDTH, CameraRig::LABEL_HEIGHT, CameraRig::LABEL_ROW, CameraRig::LABEL_COL,
                  rig.environment);
    rig.acquire(next, 2);
    EXPECT_EQ(next.getPixels()->size(), qsizetype(CameraRig::LABEL_WIDTH) * CameraRig::LABEL_HEIGHT);
    // Every pixel equals the background value.
    EXPECT_EQ(next.getPixels()->count(SimFrameStore::BACKGROUND), next.getPixels()->size());
}

TEST_F(CameraAcquisitionTest, BayerCodeFollowsTheParityOfTheWindowOrigin)
{
    struct Case { short row, col; RawImage::bayer code; };
    // The origin's parity picks the code: even row and column give gr, an odd column rg, an odd
    // row bg, and both odd gb.
    for (const Case& c : {Case{0, 0, RawImage::gr}, Case{0, 1, RawImage::rg}, Case{1, 0, RawImage::bg},
                          Case{1, 1, RawImage::gb}}) {
        RawImage frame(4, 2, c.row, c.col, rig.environment);
        rig.acquire(frame, 1, false);
        EXPECT_EQ(frame.getBayer(), c.code) << c.row << "," << c.col;
    }
}

TEST_F(CameraAcquisitionTest, AWindowPastTheLastColumnGetsOnlyTheColumnsUpTo2591)
{
    // The scene spans columns 2580 to 2591 on rows 0 and 1.
    publishScene(0, 2580, 2, 12, rig.environment);
    RawImage frame(6, 2, 0, 2589, rig.environment);
    rig.acquire(frame, 1);
    // Only three columns per row remain. 2589 * 7 is 18123, which is 1739 after the 12-bit mask.
    // The second row adds 2593 before masking.
    const QList<unsigned short> expected{
        (2589 * 7) & 0xFFF, (2590 * 7) & 0xFFF, (2591 * 7) & 0xFFF,
        (2593 + 2589 * 7) & 0xFFF, (2593 + 2590 * 7) & 0xFFF, (2593 + 2591 * 7) & 0xFFF};
    EXPECT_EQ(*frame.getPixels(), expected);
    // Such a frame is short of its size, so the writer refuses it and leaves no file.
    EXPECT_TRUE(rig.camera->imageSaveComplete());
    EXPECT_FALSE(rig.camera->imageSaveSuccessful());
    EXPECT_FALSE(QFile::exists(rig.file));
}

TEST_F(CameraAcquisitionTest, ExposureFollowsTheImageType)
{
    struct Case { int type; int shutter; bool taken; };
    // Types 0 and 2 use 1500, types 1 and 3 use the tube shutter set below, and type 4 is refused
    // before any exposure write.
    const Case cases[] = {{0, 1500, true}, {1, 930, true}, {2, 1500, true}, {3, 930, true}, {4, -1, false}};
    rig.camera->setTubeShutterWidth(930);
    EXPECT_EQ(rig.camera->getTubeShutterWidth(), 930);
    for (const Case& c : cases) {
        rig.sensor.written.clear();
        // Presets register 0x09 to 1, then clears the record so only the camera's own writes show.
        rig.sensor.writeBytes(0x09, {0x00, 0x01});
        rig.sensor.written.clear();
        RawImage frame(8, 2, 850, 0, rig.environment);
        rig.acquire(frame, c.type, false);
        EXPECT_EQ(rig.sensor.written.contains(0x09), c.taken) << c.type;
        // A refused type leaves the preset 1 in place.
        EXPECT_EQ(rig.sensor.value(0x09), c.taken ? c.shutter : 1) << c.type;
        EXPECT_EQ(rig.camera->imageAcquisitionAborted(), !c.taken) << c.type;
        EXPECT_EQ(frame.getPixels()->size(), c.taken ? 16 : 0) << c.type;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to set camera exposure.")));
    // Only the four accepted types open the frame store.
    EXPECT_EQ(rig.frameStore.opens, 4);
}

TEST_F(CameraAcquisitionTest, EachFailureSwitchGivesItsFaultAndEnding)
{
    struct Case {
        const char* name;
        std::function<void(CameraRig&)> setUp;
        std::vector<int> faults;
        std::vector<bool> flags;  // acquisition, transfer, save complete, aborted
        bool saved;
        const char* logLine;
    };
    using S = SpiDev::Setting;
    const std::vector<bool> savedRun{true, true, true, false};
    const std::vector<bool> configFailure{false, false, false, true};
    const std::vector<bool> openFailure{true, false, false, false};
    // Each case gives a setup that breaks one part, the faults reported in order, the four flags,
    // whether a file is saved, and a line the log must hold.
    const Case cases[] = {
        {"I2C read fails", [](CameraRig& r) { r.sensor.faults.readFails = 0x62; }, {303, 303, 305}, configFailure, false,
         "Failed to configure camera."},
        {"I2C write fails", [](CameraRig& r) { r.sensor.faults.writeFails = 0x09; }, {304, 305}, configFailure, false,
         "Failed to set camera exposure."},
        {"register does not verify", [](CameraRig& r) { r.sensor.faults.stuck = 0x09; }, {305}, configFailure, false,
         "Failed to set camera exposure."},
        {"gain write fails", [](CameraRig& r) { r.sensor.faults.writeFails = 0x2C; }, {304}, savedRun, true,
         "transfer complete"},
        {"SPI open fails", [](CameraRig& r) { r.frameStore.faults.openFails = true; }, {311}, openFailure, false,
         "FAILED to initialize image transfer."},
        {"SPI mode fails", [](CameraRig& r) { r.frameStore.faults.settingFails = S::Mode; }, {312}, openFailure, false,
         "FAIL: SPI open"},
        {"SPI bit order fails", [](CameraRig& r) { r.frameStore.faults.settingFails = S::LsbFirst; }, {312},
         openFailure, false, "FAIL: SPI open"},
        {"SPI speed fails", [](CameraRig& r) { r.frameStore.faults.settingFails = S::MaxSpeedHz; }, {312},
         openFailure, false, "FAIL: SPI open"},
        {"SPI word size fails", [](CameraRig& r) { r.frameStore.faults.settingFails = S::BitsPerWord; }, {312},
         openFailure, false, "FAIL: SPI open"},
        {"short frame", [](CameraRig& r) { r.frameStore.faults.shortReadRow = 860; }, {313},
         {true, true, true, false}, false, "row = 860  FAIL: result/errno = 574(576)/0"},
        {"bad check nibble", [](CameraRig& r) { r.frameStore.faults.badNibbleRow = 900; r.frameStore.faults.badNibbleCol = 40; },
         {315}, {true, true, false, true}, false, "bit sum error count = 1"},
        {"bad check nibble outside the window",
         [](CameraRig& r) { r.frameStore.faults.badNibbleRow = 900; r.frameStore.faults.badNibbleCol = 2000; }, {}, savedRun, true,
         "transfer complete"},
        {"SPI close fails", [](CameraRig& r) { r.frameStore.faults.closeFails = true; }, {314}, savedRun, true,
         "Failed to close spi"},
    };
    for (const Case& c : cases) {
        // A fresh log and rig for each case, so one case's faults, log lines and open counts
        // cannot spill into the next.
        LogCapture caseLog;
        CameraRig local;
        ASSERT_TRUE(local.start()) << c.name;
        // The scene covers rows 850 to 1049 across the whole sensor width, so every frame pixel is
        // painted.
        publishScene(850, 0, 200, 2592, local.environment);
        // The fault is set after start, so only the acquisition meets it.
        c.setUp(local);
        RawImage frame(1500, 200, 850, 0, local.environment);
        local.acquire(frame, 1);
        const OxelCamera& cam = *local.camera;
        EXPECT_EQ(local.faults(), c.faults) << c.name;
        EXPECT_EQ((std::vector<bool>{cam.imageAcquisitionComplete(), cam.imageTransferComplete(),
                                     cam.imageSaveComplete(), cam.imageAcquisitionAborted()}),
                  c.flags)
            << c.name;
        EXPECT_EQ(QFile::exists(local.file), c.saved) << c.name;
        EXPECT_TRUE(caseLog.contains(QLatin1String(c.logLine))) << c.name;
        // A run that ends aborted leaves the frame empty.
        if (c.flags[3]) {
            EXPECT_TRUE(frame.getPixels()->isEmpty()) << c.name;
        }
        // The device is closed whenever it was opened, and only then.
        EXPECT_EQ(local.frameStore.closes, local.frameStore.opens) << c.name;
    }
}

TEST_F(CameraAcquisitionTest, AShortFrameIsNeverSavedAndLeavesNoFileBehind)
{
    publishScene(850, 0, 200, 2592, rig.environment);
    // An older image of the same name stays as it was.
    RawImage older(4, 2, 0, 0, rig.environment);
    CameraRig::paint(older);
    // Written under another name in the same folder, so it is part of the before list.
    const QString olderFile = rig.root.path() + QStringLiteral("/older.raw");
    ASSERT_TRUE(older.writeFile(olderFile));
    const QStringList before = filesBesideTheImage();

    // Row 949 is the 100th of the window's 200 rows.
    rig.frameStore.faults.shortReadRow = 949;
    RawImage frame(2592, 200, 850, 0, rig.environment);
    rig.acquire(frame, 3);
    EXPECT_EQ(rig.faults(), std::vector<int>{313});
    // The short read ended row 949 after four full reads of 288 pixels and one short one.
    EXPECT_EQ(frame.getPixels()->size(), 2592 * 199 + 4 * 288);
    EXPECT_TRUE(rig.camera->imageSaveComplete());
    EXPECT_FALSE(rig.camera->imageSaveSuccessful());
    // The refused save adds no file, not even a partial one.
    EXPECT_EQ(filesBesideTheImage(), before);

    // Same fault, now aimed at the older file's name: the refused frame must leave that file's
    // pixels as written.
    rig.file = olderFile;
    rig.acquire(frame, 3);
    ImageEnvironment env;
    EXPECT_EQ(*RawImage(olderFile, env).getPixels(), *older.getPixels());
}

TEST_F(CameraAcquisitionTest, AnAbortMidFrameEndsTheRunAfterThatRow)
{
    AbortingStore store(rig.frameStore);
    // The local rig writes through the wrapper into the fixture's frame store, so opens and closes
    // are counted on rig.frameStore.
    CameraRig local(&store);
    ASSERT_TRUE(local.start());
    // The camera exists only after start.
    store.camera = local.camera.get();
    store.abortAtRow = 850 + 50;
    publishScene(850, 0, 200, 2592, local.environment);
    RawImage frame(2592, 200, 850, 0, local.environment);
    local.acquire(frame, 3);
    // Rows 850 through 900 make 51 selections, so the run stopped right after the row whose
    // selection asked for the abort.
    EXPECT_EQ(store.rowsSelected, 51);
    const OxelCamera& cam = *local.camera;
    EXPECT_TRUE(cam.imageAcquisitionComplete());
    EXPECT_FALSE(cam.imageTransferComplete());
    EXPECT_FALSE(cam.imageSaveComplete());
    EXPECT_TRUE(cam.imageAcquisitionAborted());
    EXPECT_TRUE(frame.getPixels()->isEmpty());
    // The device is closed once, even though the run was aborted.
    EXPECT_EQ(rig.frameStore.closes, 1);
    EXPECT_FALSE(QFile::exists(local.file));
    EXPECT_TRUE(log.contains(QStringLiteral("Aborting camera acquisition")));
}

TEST_F(CameraAcquisitionTest, TheTwoWaitsTakeTwentyStepsEachFromTheInjectedTimeSource)
{
    RawImage frame(16, 4, 850, 0, rig.environment);
    // Drops the waits recorded during start.
    rig.waits.clear();
    rig.acquire(frame, 1, false);
    EXPECT_EQ(rig.waits, waitsOfARun(4));
    // Ties the two twenty-step runs of 100 ms to the camera's own constants.
    EXPECT_EQ(OxelCamera::WAIT_STEPS * OxelCamera::WAIT_STEP_MS, 2000);
}

TEST_F(CameraAcquisitionTest, ACameraLeftToItselfWaitsOnTheMachineClock)
{
    FakeMachineClock clock;
    std::vector<int> waits;
    // Built directly and given no setSleep, so its waits go through the machine clock, which
    // FakeMachineClock stands in for.
    OxelCamera camera(QStringLiteral("camera"), std::make_unique<SpiDevSim>(rig.frameStore, OxelCamera::spiDevice()));
    ASSERT_TRUE(camera.init(&rig.config, rig.i2c.get(), &rig.takeImage, &rig.cameraReset, &rig.toIdle, &rig.cameraError));
    // Set before the run's thread starts, read after it has been joined.
    clock.onSleep = [&waits](std::chrono::milliseconds slept) { waits.push_back(int(slept.count())); };
    RawImage frame(16, 4, 850, 0, rig.environment);
    camera.acquireImage(rig.file, &frame, 1, false);
    // wait joins the run's thread before waits is read, so the vector needs no lock.
    camera.wait();
    EXPECT_EQ(waits, waitsOfARun(4));
    EXPECT_TRUE(camera.imageAcquisitionComplete());
}

TEST_F(CameraAcquisitionTest, AnAbortDuringAWaitEndsTheRunWithinOneStep)
{
    struct Case { const char* name; int abortAtStep; };
    for (const Case& c : {Case{"exposure wait", 5}, Case{"acquisition wait", 27}}) {
        int steps = 0;
        // Counts only 100 ms steps and ignores the 1 ms pulses. Step 5 falls in the exposure wait
        // (steps 1 to 20), and step 27 is the seventh step of the acquisition wait (steps 21 to
        // 40).
        rig.camera->setSleep([&](int ms) {
            if (ms == OxelCamera::WAIT_STEP_MS && ++steps == c.abortAtStep)
                rig.camera->abortImageAcquisition();
        });
        const int opensBefore = rig.frameStore.opens;
        RawImage frame(16, 4, 850, 0, rig.environment);
        rig.acquire(frame, 1);
        // steps still equals abortAtStep, so no step ran after the abort.
        EXPECT_EQ(steps, c.abortAtStep) << c.name;
        EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, true})) << c.name;
        // The run ended before the frame store was opened.
        EXPECT_EQ(rig.frameStore.opens, opensBefore) << c.name;
        EXPECT_TRUE(frame.getPixels()->isEmpty()) << c.name;
    }
}

TEST_F(CameraAcquisitionTest, AnAbortAskedBeforeTheAcquisitionIsForgotten)
{
    // Asked while no run is active.
    rig.camera->abortImageAcquisition();
    RawImage frame(16, 4, 850, 0, rig.environment);
    rig.acquire(frame, 1);
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, true, false}));
    // 16 * 4 gives 64 pixels: the run completed in full.
    EXPECT_EQ(frame.getPixels()->size(), 64);
}

TEST_F(CameraAcquisitionTest, AnAcquisitionWhileOneRunsIsRefusedAndChangesNothing)
{
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, released = false;
    // The run waits inside its first exposure step until the test lets it go.
    rig.camera->setSleep([&](int ms) {
        if (ms != OxelCamera::WAIT_STEP_MS)
            return;
        std::unique_lock<std::mutex> guard(lock);
        // Tells the test that the run is inside the wait.
        holding = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    });
    RawImage first(16, 4, 850, 0, rig.environment);
    RawImage second(8, 2, 851, 1, rig.environment);
    rig.camera->acquireImage(rig.file, &first, 1, true);
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waiting for holding makes sure the second request comes while the first run is mid-wait.
        changed.wait(guard, [&] { return holding; });
    }
    EXPECT_TRUE(rig.camera->isRunning());
    // A different file, frame and type, so any effect of this request would show.
    rig.camera->acquireImage(rig.root.path() + QStringLiteral("/second.raw"), &second, 3, false);
    EXPECT_TRUE(log.contains(QStringLiteral("FAIL: image acquisition already active")));
    // All false: the first run has finished nothing yet, and the refused request set no flag.
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false}));
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock, so the hook's wait cannot miss the change.
        released = true;
    }
    changed.notify_all();
    rig.camera->wait();
    EXPECT_FALSE(rig.camera->isRunning());
    EXPECT_EQ(first.getPixels()->size(), 64);
    EXPECT_TRUE(second.getPixels()->isEmpty());
    EXPECT_TRUE(QFile::exists(rig.file));
    EXPECT_FALSE(QFile::exists(rig.root.path() + QStringLiteral("/second.raw")));
    // The register holds the first run's tube value.
    EXPECT_EQ(rig.sensor.value(0x09), 250);
}

TEST_F(CameraAcquisitionTest, WithoutSaveTheRunEndsAfterTheTransfer)
{
    RawImage frame(16, 4, 850, 0, rig.environment);
    rig.acquire(frame, 1, false);
    // Save complete stays false when no save was asked.
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(QFile::exists(rig.file));
}

TEST(CameraSpiSettings, EveryTransferSetsMode2MsbFirst8BitWordsAndTheChosenSpeed)
{
    // Notes each setting the camera writes, in order, and passes it on to the frame store.
    struct Recorder : SimSpiDevice {
        explicit Recorder(SimFrameStore& s) : store(s) {}
        bool open() override { return store.open(); }
        bool configure(SpiDev::Setting s, quint32 v) override
        {
            // Records the setting first, then forwards it.
            settings.push_back({s, v});
            return store.configure(s, v);
        }
        qint64 write(const quint8* data, qint64 length) override { return store.write(data, length); }
        qint64 read(quint8* data, qint64 length) override { return store.read(data, length); }
        bool close() override { return store.close(); }
        SimFrameStore& store;
        std::vector<std::pair<SpiDev::Setting, quint32>> settings;
    };
    // Turns off logging for this test.
    LogCapture log(LogLevel::OFF);
    SimFrameStore store;
    Recorder recorder(store);
    CameraRig rig(&recorder);
    ASSERT_TRUE(rig.start());
    using S = SpiDev::Setting;
    // The four settings expected for each transfer, in this order.
    const auto expected = [](quint32 speed) {
        return std::vector<std::pair<S, quint32>>{{S::Mode, 2}, {S::LsbFirst, 0}, {S::MaxSpeedHz, speed}, {S::BitsPerWord, 0}};
    };
    RawImage frame(64, 2, 850, 0, rig.environment);
    rig.acquire(frame, 1, false);
    // The first run uses the speed set at initialisation.
    EXPECT_EQ(recorder.settings, expected(2000000)) << "initialisation's speed";
    recorder.settings.clear();
    // spiInit changes the speed for later transfers. The record was cleared, so only the second
    // run's settings are compared.
    EXPECT_TRUE(rig.camera->spiInit(500000));
    RawImage second(64, 2, 850, 0, rig.environment);
    rig.acquire(second, 1, false);
    EXPECT_EQ(recorder.settings, expected(500000));
}
