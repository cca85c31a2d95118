// The image acquisition machine: one camera image at a rotor position, saved as a raw file.
#pragma once

#include "fsm/FsmBase.h"

#include <QMap>
#include <QString>

class RawImage;

// The kind of image a machine asks the camera for; the camera chooses its exposure by it.
enum e_img_type : int {
    POST_CAL_IMAGE = 0,
    TUBE_CHECK_IMAGE = 1,
    CAL_PREPROCESS_IMAGE = 2,
    TUBE_ANALYSIS_IMAGE = 3,
};

// Stamps the frame's environment (temperatures, date), moves the rotor to the imaging position,
// lights the lamp while the camera exposes, then waits for the camera's transfer and save. Ends
// with 4 when the image was taken (a failed save is only reported by the type's fault) or 6 when
// the camera ended its run without an image. The frame belongs to the caller and must outlive
// the camera's run; this machine never stops lamp, camera or motor when it is deleted.
class AcquireImageFsm : public FsmBase {
    Q_OBJECT
public:
    enum e_state {
        TEMPERATURE = 1,
        POSITION = 2,
        ACQUIRE_IMAGE = 3,
        SAVE_IMAGE = 4,
        ABORT = 6,
    };
    // Seconds the rotor holds the imaging position.
    static constexpr int TAKE_IMAGE_HOLD_TIME = 20;

    // `image` must already be bound to its environment; the camera saves it as `fileName`.
    AcquireImageFsm(Oxel* oxel, int position, int theType, RawImage* image, int lampIntensity, QString fileName);
    ~AcquireImageFsm() override;

    e_fsm_result fsm(e_msg msg, int& exitCode) override;
    void init() override;

    int currentState() const { return state; }
    // Degrees Celsius of a Fahrenheit reading; the no-reading mark 1024 is kept as it is.
    static double celsius(int fahrenheit);

private:
    void stampTemperatures();
    void acquireImage();
    void saveImage(int& exitCode);
    void logState(const char* name, const char* when);

    int position;
    int imageType;
    RawImage* rawImage;
    int lampIntensity;
    QString fileName;
    QMap<int, QString> imageTypeName;
    QMap<int, e_fault> imageSaveFault;
    int state = TEMPERATURE;
    int prevState = 0;
};
