// The tube check machine: its states, steps and outcome codes.
#include "ifinder/TubeCheck.h"

#include "Log.h"
#include "ifinder/BoxOInterfaces.h"
#include "ifinder/CalrodAnalyzer.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/CenterLine.h"

#include <QDebug>

const QString TubeCheck::_VERSION = QStringLiteral("tc.01.12.20140311");

namespace {

// Terminal states are the contiguous codes 11 to 17, FIND_LUMOGEN through FLOAT_DID_NOT_DESCEND;
// reaching any of them ends the loop in start().
bool isTerminal(int state)
{
    return state >= TubeCheck::FIND_LUMOGEN && state <= TubeCheck::FLOAT_DID_NOT_DESCEND;
}

// States that have a step in theFSM are codes 1 to 8 and 10. Code 9 is neither a step nor
// terminal, so if a step ever returns it, start() ends with EXCEPTION.
bool isStepState(int state)
{
    return (state >= TubeCheck::TUBE_TOP && state <= TubeCheck::IS_IT_LUMOGEN) ||
           state == TubeCheck::DID_THE_FLOAT_DESCEND;
}

// Maps a terminal state to the outcome code start() returns. Only terminal states reach it, so the
// default stands for FLOAT_DID_NOT_DESCEND: 17 gives 7.
int outcomeOf(int terminal)
{
    switch (terminal) {
    case TubeCheck::TUBE_PRESENT_SPUN: return TubeCheck::SPUN;
    case TubeCheck::TUBE_PRESENT_UNSPUN: return TubeCheck::UNSPUN;
    case TubeCheck::FIND_LUMOGEN: return TubeCheck::LUMOGEN;
    case TubeCheck::FIND_CALROD: return TubeCheck::CALROD;
    case TubeCheck::NO_TUBE_PRESENT: return TubeCheck::NO_TUBE;
    case TubeCheck::CAP_NOT_SEATED: return TubeCheck::BAD_CAP;
    default: return TubeCheck::FLOAT_NOT_DESCENDED;
    }
}

}  // namespace

TubeCheck::TubeCheck(FullAnalysis* analysis) : Analyzer(analysis) {}

QString TubeCheck::stateName(int state)
{
    switch (state) {
    case TUBE_TOP: return QStringLiteral("TUBE_TOP");
    case TUBE_BOTTOM: return QStringLiteral("TUBE_BOTTOM");
    case VERIFY_SPUN_TUBE_PROFILE: return QStringLiteral("VERIFY_SPUN_TUBE_PROFILE");
    case FILL_LINE_LOCALE: return QStringLiteral("FILL_LINE_LOCALE");
    case IS_IT_CALROD: return QStringLiteral("IS_IT_CALROD");
    case IS_THERE_A_TUBE: return QStringLiteral("IS_THERE_A_TUBE");
    case FIND_CENTERLINE: return QStringLiteral("FIND_CENTERLINE");
    case IS_IT_LUMOGEN: return QStringLiteral("IS_IT_LUMOGEN");
    case DID_THE_FLOAT_DESCEND: return QStringLiteral("DID_THE_FLOAT_DESCEND");
    case FIND_LUMOGEN: return QStringLiteral("FIND_LUMOGEN");
    case FIND_CALROD: return QStringLiteral("FIND_CALROD");
    case NO_TUBE_PRESENT: return QStringLiteral("NO_TUBE_PRESENT");
    case TUBE_PRESENT_UNSPUN: return QStringLiteral("TUBE_PRESENT_UNSPUN");
    case TUBE_PRESENT_SPUN: return QStringLiteral("TUBE_PRESENT_SPUN");
    case CAP_NOT_SEATED: return QStringLiteral("CAP_NOT_SEATED");
    case FLOAT_DID_NOT_DESCEND: return QStringLiteral("FLOAT_DID_NOT_DESCEND");
    default: return QStringLiteral("DEFAULT: Unexpected TUBECHECK state");
    }
}

// The machine always begins at FIND_CENTERLINE, whatever state an earlier run left. Any exception
// from a step, of any type, ends the run as EXCEPTION (5) without logging the state.
int TubeCheck::start()
{
    LOG_TRACE_BEGIN();
    state = FIND_CENTERLINE;
    try {
        while (!isTerminal(state)) {
            state = theFSM();
            // A state outside the table would run its empty step for ever: end as an error.
            if (!isTerminal(state) && !isStepState(state))
                return EXCEPTION;
        }
    } catch (...) {
        return EXCEPTION;
    }
    LOG_CON_FILE(LogLevel::TRACE, stateName(state));
    return outcomeOf(state);
}

// Tags are appended in the order the steps run, so the analysis's trace stream records the path
// taken, e.g. "FIND_CENTERLINE,FIND_TUBE_TOP,".
void TubeCheck::appendTrace(const char* tag)
{
    super->traceStream << tag;
}

// Truncates toward zero, so a centre at 512.7 gives row 512. An invalid interface gives the
// caller's fallback instead of an unset value.
int TubeCheck::centreRow(int fallback) const
{
    const TubeInterface& row = super->interfaces.centerRow;
    return row.valid() ? int(row.get()) : fallback;
}

// Steps that only call a method (tube top, bottom, profile, tube presence, lumogen) rely on that
// method to store the next state, because the value returned is whatever `state` holds after the
// step.
int TubeCheck::theFSM()
{
    LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("%1: on entry").arg(stateName(state)));
    switch (state) {
    case TUBE_TOP:
        appendTrace("FIND_TUBE_TOP,");
        findTubeTop();
        break;
    case TUBE_BOTTOM:
        appendTrace("FIND_TUBE_BOTTOM,");
        findTubeBottom();
        break;
    case VERIFY_SPUN_TUBE_PROFILE:
        verifySpunTubeProfile();
        break;
    case FILL_LINE_LOCALE:
        // The fill search starts at fillSearchStart with a level half again the profile level,
        // e.g. 200 gives 300. The machine moves to TUBE_PRESENT_SPUN whether or not the windows
        // were set.
        if (setSpunFillLocales(fillSearchStart, profileLevel * 1.5) != 0)
            qDebug() << "Fill lines search window set!";
        state = TUBE_PRESENT_SPUN;
        break;
    case IS_IT_CALROD: {
        appendTrace("IS_IT_CALROD,");
        // A fresh rod analyzer on the same analysis decides each time. A rod ends the run;
        // anything else goes on to the tube-presence step.
        CalrodAnalyzer rod(super);
        state = rod.isACalRod() ? FIND_CALROD : IS_THERE_A_TUBE;
        break;
    }
    case IS_THERE_A_TUBE:
        appendTrace("IS_THERE_A_TUBE,");
        isThereATube();
        break;
    case FIND_CENTERLINE:
        appendTrace("FIND_CENTERLINE,");
        // A found centre line leads to the spun-tube profile check next. Without one, the edge
        // search starts from the tube top.
        if (super->centerLine->findInterface(super)) {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Found CenterLINE: %1")
                                              .arg(QString::number(super->interfaces.centerRow.get(), 'g', 6)));
            state = VERIFY_SPUN_TUBE_PROFILE;
        } else {
            LOG_CON_FILE(LogLevel::TRACE, QStringLiteral("Did not find CenterLINE"));
            state = TUBE_TOP;
        }
        break;
    case IS_IT_LUMOGEN:
        appendTrace("IS_IT_LUMOGEN,");
        isALumogen();
        break;
    case DID_THE_FLOAT_DESCEND:
        state = descencedFloat() ? TUBE_PRESENT_UNSPUN : FLOAT_DID_NOT_DESCEND;
        break;
    // Terminal states would land here too, but start() never steps them. An unknown state only
    // logs and keeps its value, which start() then rejects.
    default:
        if (!isTerminal(state))
            qDebug() << "\n-----\tUnexpected TUBECHECK state\n-----";
        break;
    }
    return state;
}
