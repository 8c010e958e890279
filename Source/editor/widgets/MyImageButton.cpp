/*
 * A two-state image switch. A click toggles the state and writes it, with its request flag, into
 * GlobalData. Paint picks the on or off picture, decoding embedded data the first time it is
 * needed. While GlobalData's deactivated flag is set, it draws a desaturated copy that GreyCopies
 * makes once per picture and shares across instances.
 */
#include "MyImageButton.h"

#include <mutex>
#include <utility>
#include <vector>

/** The desaturated copy of each picture, made once per process. Each entry holds its source, so
    the source's pixels cannot be freed and their address given to another picture. */
class MyImageButton::GreyCopies
{
public:
    juce::Image of (const juce::Image& image)
    {
        if (! image.isValid())
            return {};

        const std::scoped_lock lock (mutex);
        // Image equality compares the shared pixel data, so two separate decodes of identical
        // bytes still get separate grey copies.
        for (const auto& [source, grey] : copies)
            if (source == image) // the same pixels
                return grey;

        // createCopy gives new pixels, so desaturating leaves the coloured source untouched for
        // the switches that still draw it.
        auto grey = image.createCopy();
        grey.desaturate();
        copies.emplace_back (image, grey);
        return grey;
    }

private:
    std::mutex mutex;
    std::vector<std::pair<juce::Image, juce::Image>> copies;
};

MyImageButton::MyImageButton (const juce::Image& on, const juce::Image& off, GlobalData* data, int switchId)
    : id (switchId)
    , onImage (on)
    , offImage (off)
    , globalData (data)
{
}

MyImageButton::MyImageButton (EmbeddedPicture on, EmbeddedPicture off, GlobalData* data, int switchId)
    : id (switchId)
    , onSource (on)
    , offSource (off)
    , globalData (data)
{
}

MyImageButton::~MyImageButton() = default;

void MyImageButton::SetState (int newState)
{
    state = newState;
    repaint();
}

void MyImageButton::mouseDown (const juce::MouseEvent&)
{
    // A disabled switch ignores the click completely: neither the state nor GlobalData changes.
    if (! isEnabled())
        return;

    const int oldState = state;
    // Any state other than 1 counts as off, so a state of 7 set through SetState toggles to 1.
    const int newState = oldState == 1 ? 0 : 1;
    state = newState;

    switch (id)
    {
        case bypassId:
            globalData->bypass = newState;
            globalData->bypassChanged.raise();
            break;

        case deactivateId:
            // Turning deactivation off clears the flag and raises the request to send all knobs;
            // turning it on only sets the flag.
            if (oldState == 1)
            {
                globalData->deactivated = false;
                globalData->sendAllKnobsRequest.raise();
            }
            else
            {
                globalData->deactivated = true;
            }
            // Both directions ask for a full repaint, because every switch's currentImage reads
            // the deactivated flag.
            globalData->repaintAllRequest.raise();
            break;

        case hz60Id:
            globalData->hz60 = newState;
            globalData->hz60Changed.raise();
            break;

        case hz120Id:
            globalData->hz120 = newState;
            globalData->hz120Changed.raise();
            break;

        case eqCompId:
            globalData->eqComp = newState;
            globalData->eqCompChanged.raise();
            break;

        // Any other id still toggles and repaints, but writes nothing into GlobalData.
        default:
            break;
    }

    repaint();
}

const juce::Image& MyImageButton::picture (bool on) const
{
    // The images are mutable so that a const paint can keep the decode; with a null data pointer
    // the image stays null.
    auto& image = on ? onImage : offImage;
    const auto& source = on ? onSource : offSource;

    // The image cache decodes each embedded picture once for every switch of the process.
    if (image.isNull() && source.data != nullptr)
        image = juce::ImageCache::getFromMemory (source.data, source.size);

    return image;
}

const juce::Image& MyImageButton::currentImage() const
{
    const bool on = state == 1;

    if (globalData->deactivated)
    {
        auto& grey = on ? onImageGrey : offImageGrey;
        // Each switch keeps its grey copy after the first lookup, so the shared mutex is taken
        // only once per picture and switch.
        if (grey.isNull())
            grey = greyCopies->of (picture (on));
        return grey;
    }

    return picture (on);
}

void MyImageButton::paint (juce::Graphics& g)
{
    // The same source rectangle for every switch: smaller images fill the top-left part.
    g.drawImage (currentImage(), 0, 0, getWidth(), getHeight(), 0, 0, sourceSize, sourceSize);
}
