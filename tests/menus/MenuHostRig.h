// The menus under the real menu host, with a machine singleton that holds the rotor actuator.
#pragma once

#include "MenuRig.h"

#include "OxelMenu.h"
#include "machine/OxelActuator.h"
#include "menus/MainMenu.h"
#include "support/OxelTestInstance.h"

#include <QSignalSpy>

#include <memory>
#include <mutex>

// The host starts with its main menu and is entered once, as the menu machine enters it. The
// actuator sends on the rig's board link; the board counts its commands and keeps their words.
class MenuHostTest : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        qRegisterMetaType<e_msg>("e_msg");
        // The record is shared with the link's thread, which may outlive this fixture's members.
        board.link.respond(OxelActuator::ROTOR_CAPTURE_COMMAND, [record = actuatorRecord](const BoardPacket& p) {
            std::lock_guard locker(record->lock);
            record->words.append(p.payload.size() >= 2 ? p.payload[0] | (p.payload[1] << 8) : -1);
        });
        actuator.link = rig.program.link.get();
        actuator.state = OxelActuator::CAPTURED;
        instance.oxel().actuator = &actuator;
        host.initialize(&lcd, &instance.oxel().sampleData);
        main = host.currentMenu();
        lcd.clear();
        host.enable(true);
    }
    void TearDown() override
    {
        // The host deletes no menu when it goes; the test deletes the chain, child first.
        for (MenuBase* menu = host.currentMenu(); menu;) {
            MenuBase* parent = menu->parent;
            delete menu;
            menu = parent;
        }
        MenuTest::TearDown();
    }

    void key(unsigned code) { host.keyPressed(code); }
    // Down until the main menu (or the current menu) selects `row`.
    void select(int row)
    {
        MenuBase* menu = host.currentMenu();
        for (int i = 0; i < 16 && menu->selection != row; ++i)
            key(DOWN);
        ASSERT_EQ(menu->selection, row);
    }
    std::string currentName() const { return host.currentMenu()->name; }
    // The actuator's command words the board has received so far (1 capture, 0 release).
    QList<int> actuatorWords()
    {
        rig.sync();
        std::lock_guard locker(actuatorRecord->lock);
        return actuatorRecord->words;
    }
    // Black pixels of the screen's rows first..last-1 in either plane (the picture's first line
    // is its header).
    int inkInRows(int first, int last)
    {
        const QStringList lines = screen().split(QLatin1Char('\n'));
        int ink = 0;
        for (int row = first; row < last && row + 1 < lines.size(); ++row)
            for (const QChar c : lines[row + 1])
                ink += c == QLatin1Char('#') || c == QLatin1Char('1') || c == QLatin1Char('2');
        return ink;
    }

    OxelTestInstance instance{&config};
    OxelActuator actuator{QStringLiteral("firg")};
    OxelMenu host;
    MenuBase* main = nullptr;
    QSignalSpy exits{&host, &OxelMenu::releaseControl};
    struct ActuatorRecord {
        std::mutex lock;
        QList<int> words;
    };
    std::shared_ptr<ActuatorRecord> actuatorRecord = std::make_shared<ActuatorRecord>();
};
