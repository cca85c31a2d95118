// The instrument keys: the device chosen by the I/O board's version, and each key's messages.
#include "machine/IoBoardButtons.h"
#include "machine/MachineInfo.h"
#include "machine/OxelButtonsIO.h"
#include "machine/OxelButtonsMotor.h"

#include "machine/devices/DeviceFixture.h"
#include "machine/link/LinkFixture.h"

#include "boards/SimIoBoard.h"
#include "boards/SimMotorBoard.h"
#include "boards/SimReports.h"
#include "support/LogCapture.h"
#include "support/ScopedRoot.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One signal as the main thread received it: a message, or a Qt key code.
struct Received {
    // Checks the key devices end to end: packets from a simulated board cross a program link to an
    // OxelButtons device, whose signals `MainThreadReceiver` collects in arrival order. The
    // I/O-board cases first probe the board with MachineInfo, then let `createIoBoardButtons` pick
    // the device from the version text. Version 1.09 and below, and an unanswered probe, give
    // OxelButtonsIO, while 1.10 and above give OxelButtonsMotor. Each key must yield its message,
    // the four navigation keys also a Qt key code, and every signal must arrive on the main
    // thread.
    bool isMessage;
    uint value;
    bool operator==(const Received&) const = default;
};

void PrintTo(const Received& r, std::ostream* os)
{
    if (r.isMessage)
        *os << "e_msg " << r.value;
    else
        *os << "key 0x" << std::hex << r.value << std::dec;
}

// Shorthands that build the expected entries compared with `received`.
Received message(e_msg msg) { return {true, uint(msg)}; }
Received key(uint code) { return {false, code}; }

// Takes a key device's signals on the main thread, as the top machine and the key relay do.
class MainThreadReceiver {
public:
    explicit MainThreadReceiver(OxelButtons* device)
    {
        // `context` lives on the main thread, so Qt queues signals emitted on the link's thread
        // and runs these lambdas there, during the processEvents calls in waitUntil.
        QObject::connect(device, &OxelButtons::oxelButton_event, &context, [this](e_msg msg) {
            take(message(msg));
        });
        QObject::connect(device, &OxelButtons::keypress, &context, [this](uint code) { take(key(code)); });
    }
    // Generous: a loaded sanitizer run can take seconds to carry a packet across.
    bool waitFor(size_t count) { return waitUntil([&] { return received.size() >= count; }); }

    std::vector<Received> received;
    bool allOnMainThread = true;

private:
    void take(Received r)
    {
        // One delivery on any other thread clears the flag for good.
        allOnMainThread = allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        received.push_back(r);
    }
    // Declared last, so it is destroyed first. That breaks both connections before the lambdas'
    // `this` could dangle.
    QObject context;
};

struct VersionCase {
    uint16_t swVersion;
    // When set, the board leaves the probe unanswered, so the version is never filled in from a
    // reply.
    bool silentProbe;
    bool keyCodeDevice;
};

void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.swVersion << (c.silentProbe ? " unanswered" : "");
}

// The I/O board's key device, chosen by the version its probe obtained.
class IoBoardKeysTest : public ::testing::TestWithParam<VersionCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.connected);
        BoardIdentity identity = board.identity();
        identity.swVersion = GetParam().swVersion;
        board.setIdentity(identity);
        setSilent(GetParam().silentProbe);
        info.link = program.link.get();
        info.init();
        // An answered probe waits for its reply however slow the run; a silent one gives up at once.
        if (GetParam().silentProbe)
            info.wait = [](int) {};
        else
            info.wait = [this](int) { waitUntil([this] { return info.responded.load(); }); };
        EXPECT_EQ(info.probe(), !GetParam().silentProbe);
        // The board answers again, so the key packets below reach the device.
        setSilent(false);
        // An unanswered probe leaves swVersion at 0, so the device is chosen from "0.00", and the
        // v100Unanswered case expects an OxelButtonsIO.
        buttons.reset(createIoBoardButtons(MachineInfo::versionText(info.swVersion)));
        buttons->setLink(program.link.get());
        buttons->init();
        receiver = std::make_unique<MainThreadReceiver>(buttons.get());
    }
    void setSilent(bool silent)
    {
        BoardFaults faults;
        faults.silent = silent;
        board.link().setFaults(faults);
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimIoBoard board;
    // The devices outlive the link, whose thread may still hand them a packet.
    MachineInfo info{QStringLiteral("sio")};
    std::unique_ptr<OxelButtons> buttons;
    std::unique_ptr<MainThreadReceiver> receiver;
    ProgramLink program{QStringLiteral("sio")};
};

TEST_P(IoBoardKeysTest, EachKeyBecomesItsMessageAndKeyCode)
{
    EXPECT_EQ(qobject_cast<OxelButtonsIO*>(buttons.get()) != nullptr, GetParam().keyCodeDevice);
    EXPECT_EQ(qobject_cast<OxelButtonsMotor*>(buttons.get()) != nullptr, !GetParam().keyCodeDevice);
    EXPECT_EQ(buttons->name, QStringLiteral("IObutt"));
    const struct {
        uint16_t code;
        std::vector<Received> expected;
    } keys[] = {
        {SimReports::ESCAPE, {message(ESCAPE), key(Qt::Key_Escape)}},
        {SimReports::UP, {message(UP_BUTTON), key(Qt::Key_Up)}},
        {SimReports::DOWN, {message(DOWN_BUTTON), key(Qt::Key_Down)}},
        {SimReports::ENTER, {message(ENTER_BUTTON), key(Qt::Key_Return)}},
        {SimReports::BUMPER_BAR, {message(BUMPER_BAR)}},
        {SimReports::RUN_BUTTON, {message(RUN_BUTTON)}},
    };
    for (const auto& k : keys) {
        receiver->received.clear();
        SimReports::sendKey(board, k.code, true);
        SimReports::sendKey(board, k.code, false);  // a release yields nothing
        SimReports::sendKey(board, SimReports::BUMPER_BAR, true);  // marks the end
        // The end marker goes after what the key should give. Packets arrive in order, so once
        // every entry is in, nothing from this key is still in flight.
        std::vector<Received> expected = k.expected;
        expected.push_back(message(BUMPER_BAR));
        EXPECT_TRUE(receiver->waitFor(expected.size())) << k.code;
        // Delivering anything still queued lets an unexpected extra signal show up in the
        // comparison.
        QCoreApplication::processEvents();
        EXPECT_EQ(receiver->received, expected) << k.code;
    }
    EXPECT_TRUE(receiver->allOnMainThread);
}

TEST_P(IoBoardKeysTest, CodesOutsideTheKeyTableYieldNothing)
{
    // Codes 0, 7 and 0xFFFF are not keys. The UP press after them shows they were handled and
    // dropped, not still queued.
    for (const uint16_t code : {0, 7, 0xFFFF})
        SimReports::sendKey(board, code, true);
    SimReports::sendKey(board, SimReports::UP, true);
    ASSERT_TRUE(receiver->waitFor(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver->received, (std::vector<Received>{message(UP_BUTTON), key(Qt::Key_Up)}));
}

INSTANTIATE_TEST_SUITE_P(Versions, IoBoardKeysTest,
                         ::testing::Values(VersionCase{109, false, true}, VersionCase{9, false, true},
                                           VersionCase{110, false, false}, VersionCase{200, false, false},
                                           VersionCase{100, true, true}),
                         [](const auto& info) {
                             // Gives case names such as v110 and v100Unanswered.
                             return "v" + std::to_string(info.param.swVersion)
                                    + (info.param.silentProbe ? "Unanswered" : "");
                         });

class MotorBoardKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(program.connected);
        buttons.setLink(program.link.get());
        buttons.init();
    }

    ScopedRoot root;
    LogCapture log{LogLevel::TRACE};
    SimMotorBoard board;
    OxelButtonsMotor buttons{QStringLiteral("Motorbutt")};
    MainThreadReceiver receiver{&buttons};
    // Last: its thread, which feeds the buttons, ends before they go.
    ProgramLink program{QStringLiteral("motor"), QStringLiteral("/dev/ttyACM1"), 5};
};

TEST_F(MotorBoardKeysTest, OnlyAStateOfOneIsAPress)
{
    // The same key with states 0, 0xFFFF and 2 gives nothing; only the last packet, with state 1,
    // yields Enter.
    board.link().send(961, bytesOf({4, 0, 0, 0}));
    board.link().send(961, bytesOf({4, 0, 0xFF, 0xFF}));
    board.link().send(961, bytesOf({4, 0, 2, 0}));
    board.link().send(961, bytesOf({4, 0, 1, 0}));
    ASSERT_TRUE(receiver.waitFor(2));
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.received, (std::vector<Received>{message(ENTER_BUTTON), key(Qt::Key_Return)}));
}

TEST_F(MotorBoardKeysTest, TwoQuickPressesGiveTwoMessages)
{
    // Two presses without a release between them are not merged: each gives its own message and
    // key code.
    SimReports::sendKey(board, SimReports::UP, true);
    SimReports::sendKey(board, SimReports::UP, true);
    ASSERT_TRUE(receiver.waitFor(4));
    EXPECT_EQ(receiver.received, (std::vector<Received>{message(UP_BUTTON), key(Qt::Key_Up), message(UP_BUTTON),
                                                        key(Qt::Key_Up)}));
}

TEST_F(MotorBoardKeysTest, TheMessageTypeIsRegisteredUnderItsName)
{
    // e_msg crosses threads in queued signals, which needs the type known to Qt's meta-type system
    // under this name.
    EXPECT_EQ(QMetaType::fromName("e_msg"), QMetaType::fromType<e_msg>());
}

}  // namespace
