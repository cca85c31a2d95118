// Finders whose results a test scripts, for running the interface search without image content.
#pragma once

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

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>

// What a scripted finder does when run: report found or not, store a value into its interface
// when found (no value: the record stays unset), or throw.
struct FinderScript {
    bool found = true;
    double value = -1.0;
    bool throws = false;
};

// A finder of class `Finder` whose findInterface logs its name and follows its script.
template <class Finder>
class ScriptedFinder : public Finder {
public:
    template <class... Args>
    ScriptedFinder(QString name, QStringList& calls, FinderScript& script, TubeInterface* record, Args&&... args)
        : Finder(std::forward<Args>(args)...), name(std::move(name)), calls(calls), script(script), record(record)
    {
    }

    bool findInterface(FullAnalysis*) override
    {
        calls << name;
        if (script.throws)
            throw std::out_of_range("scripted finder");
        if (script.found && script.value >= 0 && record)
            record->set(script.value);
        this->found = script.found;
        return script.found;
    }

private:
    QString name;
    QStringList& calls;
    FinderScript& script;
    TubeInterface* record;
};

// Replaces the finder in `slot` by a scripted one of the same class built on the same image.
template <class Pointer>
void scriptFinder(Pointer& slot, const QString& name, QStringList& calls, FinderScript& script, TubeInterface* record,
                  FullAnalysis& analysis)
{
    using Finder = typename Pointer::element_type;
    if constexpr (std::is_constructible_v<Finder, Img::Image&, BoxOInterfaces&>)
        slot.reset(new ScriptedFinder<Finder>(name, calls, script, record, analysis.image, analysis.interfaces));
    else if constexpr (std::is_constructible_v<Finder, Img::Image&, BoxOInterfaces&, TubeInterface&, double, double>)
        slot.reset(new ScriptedFinder<Finder>(name, calls, script, record, analysis.image, analysis.interfaces, *record,
                                              0.0, 0.0));
    else
        slot.reset(new ScriptedFinder<Finder>(name, calls, script, record, analysis.image, analysis.interfaces, false));
}
