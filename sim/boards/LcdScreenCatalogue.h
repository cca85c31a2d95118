// Every screen of the LCD catalogue with sample arguments, for the contact sheet and the tests.
#pragma once

#include <QList>

#include <functional>
#include <memory>

class OxelLcd;
class OxelResultSet;

// One screen: a name and how to draw it on an initialised driver with no window open. The draw
// call returns what must live while the screen is looked at (the text fields whose windows stay
// open), or null.
struct LcdCatalogueScreen {
    const char* name;
    std::function<std::shared_ptr<void>(OxelLcd&)> draw;
};

namespace LcdScreenCatalogue {

QList<LcdCatalogueScreen> screens();

// A result set with the sample values below, all valid.
std::unique_ptr<OxelResultSet> validResults();
// The sample values with every kind of validity mark and a tube error (id 11) to report.
std::unique_ptr<OxelResultSet> markedResults();

}  // namespace LcdScreenCatalogue
