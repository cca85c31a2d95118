// The menu host: holds the current menu of the LCD menu tree and hands it the keys.
#pragma once

#include "fsm/FsmMessage.h"

#include <QObject>

class MenuBase;
class OxelLcd;
class SampleData;

// The menus open form a chain from the current menu up through its parents to the main menu.
// A key handler's answer decides what is current next: the menu itself, a new child (the menu
// stays alive below it), or null, which deletes the current menu and returns to its parent; null
// from the main menu leaves the menu system and emits releaseControl(MENU_EXIT). The main menu
// is never deleted, and the host deletes no menu when it goes. Main thread only.
class OxelMenu : public QObject {
    Q_OBJECT
public:
    OxelMenu();

    // Makes a new main menu the current one; once, right after construction. Draws nothing.
    void initialize(OxelLcd* lcd, SampleData* sampleData);
    // Draws the current menu; called each time the menu system is entered.
    void enable(bool);
    // Leaves the current menu: out of the menu system from the main menu, else back to the parent.
    void menuExit();
    // Gives the current menu its time slice every 500 ms; a menu that asks to end is left
    // without a redraw.
    void menuSlice_2Hz();
    // Closes every open menu down to the main menu, drawing nothing; for a menu system that was
    // left without the operator's leaving it.
    void returnToMainMenu();

    MenuBase* currentMenu() const { return current; }

public slots:
    // Hands the Qt key code to the current menu, acts on its answer and redraws the menu then
    // current.
    void keyPressed(unsigned int key);

signals:
    void releaseControl(e_msg msg);

private:
    MenuBase* current = nullptr;
};
