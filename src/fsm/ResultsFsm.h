// The results machine: parks the rotor, shows, stores and prints the results, then opens the lid.
#pragma once

#include "fsm/FsmBase.h"

#include <QString>
#include <QStringList>

// Moves the rotor home, captures it and disables the drive; for a tube that was analysed before
// the run asks whether to keep its results (run button) or skip them (bumper bar); shows the
// results, completes and writes "sampledata.xml" (USB copies first when configured), optionally
// starts the result script and prints. Then it waits: the run button prints again, Escape opens
// the menus, the bumper bar opens the lid, after which the machine ends with exit code 14. A fault
// that ends the machine before it has stored the count (the rotor not parked: 417) still finds the
// count stored, marked with the fault, unless it was a prespun tube's that the operator had not kept.
class ResultsFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        HOME = 1,
        CAPTURE_THE_ROTOR = 2,
        DISABLE_MOTOR = 3,
        ASSERT_PRESPUN = 4,
        LCD_RESULTS = 5,
        PRINT_RESULTS = 7,
        WRITE_SAMPLEDATA = 10,
        WAIT_FOR_KEY = 11,
        DID_DOOR_OPEN = 12,
        RESULTS_MENU = 13,
        FINISHED = 14,
    };
    static constexpr int EXIT_CODE = FINISHED;
    // How long the results stay on the screen before the tick goes on.
    static constexpr int RESULTS_PAUSE_MS = 500;
    static inline const QString DEFAULT_SCRIPT = QStringLiteral("/root/util/rtrun.sh");

    explicit ResultsFsm(Oxel* oxel);
    ~ResultsFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;
    // Pops the lid once and moves on to wait for it to read open.
    void actionBumperBar();

    // The result script's program and arguments from its configured command line: split as a
    // command line (quotes group, no shell), the program placed under the path root
    // (Platform::programPath: a bare name is looked up on the search path under the root, and is
    // empty when none holds it; a relative path holding "/" is empty in a simulated run).
    static QStringList scriptCommand(const QString& commandLine);

    int currentState() const { return state; }

private:
    void runState(e_msg msg, int& exitCode);
    void logState(int which, const char* when) const;
    void showResults();
    void acceptPrespunImage();
    // Completes the record (validities, end time, end temperatures) and writes its files: the one
    // way a count is stored, in WRITE_SAMPLEDATA and before a fault alike.
    void writeSampleData();
    // Run as the machine is deleted: stores the count when a pending fault ended the machine first.
    void storeBeforeFault();
    void startResultScript();

    FsmBase* menuFsm = nullptr;
    FsmBase* printFsm = nullptr;
    // Whether the record holds a count to store: this run's, or a prespun tube's that the
    // operator kept; and whether it has been stored.
    bool countKept = false;
    bool stored = false;
    bool rtScriptRun = false;
    QString rtScript;
    int state = HOME;
    int prevState = 0;
};
