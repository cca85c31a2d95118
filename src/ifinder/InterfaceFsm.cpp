// The interface search of a spun tube: the finders in their order and the sample errors they raise.
#include "ifinder/InterfaceFsm.h"

#include "ifinder/BoxOInterfaces.h"
#include "ifinder/FullAnalysis.h"
#include "ifinder/Interface.h"
#include "ifinder/interfaces/Closure.h"
#include "ifinder/interfaces/ControlLm.h"
#include "ifinder/interfaces/FillLineEdges.h"
#include "ifinder/interfaces/FloatBottom.h"
#include "ifinder/interfaces/FloatTop.h"
#include "ifinder/interfaces/GransLm.h"
#include "ifinder/interfaces/LmPlt.h"
#include "ifinder/interfaces/Meniscus.h"
#include "ifinder/interfaces/PltControl.h"
#include "ifinder/interfaces/PltPlasma.h"
#include "ifinder/interfaces/RbcGrans.h"

#include <QDebug>

#include <exception>

const QString InterfaceFsm::_VERSION = QStringLiteral("if.01.18.20170509");

// resultSet is held by reference, so it must outlive this search.
InterfaceFsm::InterfaceFsm(FullAnalysis* super, OxelResultSet& resultSet) : Analyzer(super), resultSet(resultSet) {}

// Any exception ends the search with FAILED, and errors already set in the result set stay there.
int InterfaceFsm::start()
{
    try {
        return search();
    } catch (const std::exception& e) {
        qDebug() << "InterfaceFsm -- exception:" << e.what();
    } catch (...) {
        qDebug() << "InterfaceFsm -- exception";
    }
    return FAILED;
}

// A sample error that the result set does not report terminal lets the search go on to the next
// finder.
bool InterfaceFsm::fail(OxelResultSet::errors error)
{
    return resultSet.setError(error);
}

// Afterwards both finder pointers name the bottomOfLms finder, and the record's topOfGrans is a
// copy of bottomOfLms as it stands at this call.
void InterfaceFsm::mergeGranulocyteFinders()
{
    super->topOfGrans = super->bottomOfLms;
    super->interfaces.topOfGrans = super->interfaces.bottomOfLms;
}

int InterfaceFsm::search()
{
    BoxOInterfaces& found = super->interfaces;

    // Every step below has the same shape: a missing or out-of-bounds interface sets its error,
    // and only a terminal error returns REPORTABLE.
    if (!super->floatTop->findInterface(super) && fail(OxelResultSet::NO_FLOAT_TOP))
        return REPORTABLE;

    // The fill lines are judged together by goodFillLines() once the closure is known.
    super->topFallingFillLine->findInterface(super);
    super->topRisingFillLine->findInterface(super);
    super->bottomFallingFillLine->findInterface(super);
    super->bottomRisingFillLine->findInterface(super);

    if (!super->meniscus->findInterface(super)) {
        if (fail(OxelResultSet::NO_MENISCUS))
            return REPORTABLE;
    } else if (found.meniscus.get() > MENISCUS_HIGHEST && fail(OxelResultSet::MENISCUS_OUT_OF_VIEW)) {
        return REPORTABLE;
    }

    // Sets inPltsFail, the tube type and the buffy-coat finders' windows that the steps below
    // read. It runs before the float bottom search, so it uses whatever float bottom the record
    // holds at this point.
    setBuffyBoundaries();

    if (!super->floatBottom->findInterface(super) && fail(OxelResultSet::NO_FLOAT_BOTTOM))
        return REPORTABLE;

    // An unfound float bottom reads -1 and leaves the closure window starting at column 49.
    const short closureFrom = short(int(found.floatBottom.get() + CLOSURE_BEYOND_FLOAT_BOTTOM));
    // setWindowTightest only narrows, so the closure window starts no earlier than closureFrom and
    // ends no later than the last image column.
    super->closure->setWindowTightest(closureFrom, short(super->image.get_NumCol() - 1));
    if (!super->closure->findInterface(super)) {
        if (fail(OxelResultSet::NO_CLOSURE))
            return REPORTABLE;
    } else {
        if (found.closure.get() < CLOSURE_LOWEST && fail(OxelResultSet::CLOSURE_TOO_HIGH))
            return REPORTABLE;
        if (found.closure.get() > CLOSURE_HIGHEST && fail(OxelResultSet::CLOSURE_TOO_LOW))
            return REPORTABLE;
    }

    // Runs after the closure because every fill-line distance is measured from it.
    if (!goodFillLines() && fail(OxelResultSet::BAD_FILL_LINES))
        return REPORTABLE;

    if (inPltsFail) {
        // Without a platelet point the platelet-plasma finder is not run, and the second error is
        // set only when the first is not terminal.
        if (fail(OxelResultSet::NO_PLATELETS_PLASMA) || fail(OxelResultSet::UNREADABLE_BUFFY_COAT))
            return REPORTABLE;
    } else if (!super->pltPlasma->findInterface(super) && fail(OxelResultSet::NO_PLATELETS_PLASMA)) {
        return REPORTABLE;
    }

    // The tube type comes from setPorcine() inside setBuffyBoundaries(); when that step found no
    // prominent points, the record keeps its earlier type.
    if (found.tubeType == BoxOInterfaces::PORCINE) {
        qDebug() << "control band";
        if (!super->pltControl->findInterface(super) && fail(OxelResultSet::NO_CONTROL_PLATELETS))
            return REPORTABLE;
        if (!super->controlLm->findInterface(super) && fail(OxelResultSet::NO_LM_CONTROL))
            return REPORTABLE;
    } else if (!super->lmPlt->findInterface(super) && fail(OxelResultSet::NO_LM_PLATELETS)) {
        return REPORTABLE;
    }

    if (!super->bottomOfLms->findInterface(super) && fail(OxelResultSet::NO_GRANS_LM))
        return REPORTABLE;

    qDebug() << "BUFFY WINDOW: " << super->pltPlasma->windowStart << " <--> " << super->rbcGrans->windowEnd;

    // A human tube has no separate granulocyte top, so the merge makes topOfGrans both the
    // bottomOfLms finder and its result.
    if (found.tubeType == BoxOInterfaces::PORCINE) {
        if (!super->topOfGrans->findInterface(super) && fail(OxelResultSet::NO_GRANS_LM))
            return REPORTABLE;
    } else {
        mergeGranulocyteFinders();
    }

    if (!super->rbcGrans->findInterface(super) && fail(OxelResultSet::NO_RBC_GRANS))
        return REPORTABLE;

    // A lymph-mono band dark enough to pass for a control band: the LM boundary lies on the
    // platelet side of the supposed control band, so the tube is human after all.
    if (found.tubeType == BoxOInterfaces::PORCINE && found.bottomOfLms.get() < found.controlLm.get()) {
        qDebug() << "Dark LM identified as porcine -- fixing";
        found.tubeType = BoxOInterfaces::HUMAN_BLOOD;
        mergeGranulocyteFinders();
        if (!super->lmPlt->findInterface(super) && fail(OxelResultSet::NO_LM_PLATELETS))
            return REPORTABLE;
    }
    // DONE also covers searches that recorded non-terminal errors.
    return DONE;
}
