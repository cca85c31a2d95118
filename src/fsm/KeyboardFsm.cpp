// The keyboard entry machine: a line typed on the external keyboard becomes the sample or the
// operator ID of the current sample record.
#include "fsm/KeyboardFsm.h"

#include "Keyboard.h"
#include "Log.h"
#include "Oxel.h"
#include "OxelTextChoice.h"
#include "OxelTextEntry.h"

#include <QRegularExpression>

namespace {

// Text ids of the three lines of the choice list and the LCD row of its top.
constexpr int SAMPLE_ID_TEXT = 115;
constexpr int OPERATOR_ID_TEXT = 116;
constexpr int CANCEL_TEXT = 117;
constexpr int CHOICE_TOP_ROW = 75;

}  // namespace

KeyboardFsm::KeyboardFsm(Oxel* oxel) : FsmBase(oxel, nullptr)
{
    setObjectName(QStringLiteral("KeyboardFsm"));
    LOG_TRACE_BEGIN();
    LOG_TRACE_END();
}

// The choice list goes before the text-input window beneath it.
KeyboardFsm::~KeyboardFsm()
{
    textChoice.reset();
    textEntry.reset();
}

void KeyboardFsm::init()
{
    LOG_TRACE_BEGIN();
    check_DRAM_FreeMemory(LOC_FULL);
    textEntry = std::make_unique<OxelTextEntry>(oxel->keyboard, oxel->lcd);
    prevState = 0;
    state = TEXT_ENTRY;
    LOG_TRACE_END();
}

bool KeyboardFsm::processChoice()
{
    const int choice = textChoice->update();
    if (choice == CHOICE_SAMPLE_ID) {
        static const QRegularExpression notAlphanumeric(QStringLiteral("[^a-zA-Z0-9]"));
        oxel->sampleData.sampleID = textEntry->getText().replace(notAlphanumeric, QStringLiteral("_"));
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("AWAIT_DESIGNATION: sampleID = %1").arg(oxel->sampleData.sampleID));
        return true;
    }
    if (choice == CHOICE_OPERATOR_ID) {
        oxel->sampleData.operatorID = textEntry->getText();
        LOG_CON_FILE(LogLevel::INFO, QStringLiteral("AWAIT_DESIGNATION: operID = = %1").arg(oxel->sampleData.operatorID));
        return true;
    }
    return false;
}

FsmBase::e_fsm_result KeyboardFsm::fsm(e_msg msg, int& exitCode)
{
    result = FSM_RUNNING;
    onEntry = state != prevState;
    prevState = state;
    switch (state) {
    case TEXT_ENTRY:
        textEntry->update();
        if (msg == ESCAPE)
            state = FINISH;
        else if (msg == KYBD_ENTER)
            state = OPEN_CHOICE;
        break;
    case OPEN_CHOICE:
        textChoice = std::make_unique<OxelTextChoice>(oxel->keyboard, oxel->lcd);
        textChoice->add(CHOICE_SAMPLE_ID, SAMPLE_ID_TEXT);
        textChoice->add(CHOICE_OPERATOR_ID, OPERATOR_ID_TEXT);
        textChoice->add(0, CANCEL_TEXT);
        textChoice->show(CHOICE_TOP_ROW);
        state = AWAIT_DESIGNATION;
        break;
    case AWAIT_DESIGNATION:
        // The typed choice is looked at before an Escape of the same tick.
        if (processChoice() || msg == ESCAPE)
            state = CLOSE_CHOICE;
        break;
    case CLOSE_CHOICE:
        textChoice.reset();
        state = FINISH;
        break;
    case FINISH:
        textEntry.reset();
        exitCode = EXIT_CODE;
        result = FSM_DONE;
        break;
    default:
        LOG_CON_FILE(LogLevel::ERROR, QStringLiteral("STATE FAULT: Bad state = %1").arg(state));
        emit fault(e_fault(815), LOC_FULL);
        break;
    }
    return result;
}
