#include "PictureLoading.h"

#include "ZentavoEditor.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/Helpers/Workers.h"
#include "Globale module/PresetPage/MainComponent.h"

#include "platform/Memory.h"

PictureLoading::PictureLoading (GlobalData& globalDataToUse, Workers& workersToUse)
    : globalData (globalDataToUse)
    , workers (workersToUse)
{
}

PictureLoading::~PictureLoading()
{
    stop();
}

void PictureLoading::start (ZentavoEditor& window, FrameSize knobFrame, FrameSize loadingFrame)
{
    imagesLoading = true;
    knobFrameAsked = EditorPictures::heldFrameSize (knobFrame, EditorPictures::knobFrameSide);

    // Decoding happens on workers; the pictures come back to the message thread, and only there
    // do components see them. The jobs hold nothing of the window but a safe pointer. The loading
    // strip decodes beside the rest: the main page does not wait for the loading animation.
    juce::Component::SafePointer<ZentavoEditor> safeEditor (&window);
    auto stopFlag = quitting;
    auto store = pictures;
    auto* data = &globalData;
    const auto heldKnobFrame = knobFrameAsked;

    workers.reapFinished();

    // The bezel shows on the first frames: a later window takes it at once, the first one of the
    // process as soon as a worker has decoded it, rather than the message thread before it paints.
    if (const auto decoded = pictures->decodedMeterBezel(); decoded.isValid())
        window.meterBezelArrived (decoded);
    else
        decodeForWindow (
            window, [store] (std::stop_token stop)
            { return store->meterBezel (stop); },
            &ZentavoEditor::meterBezelArrived);

    // The knob strip, the largest picture, starts at once on a job of its own; the job below
    // decodes the rest meanwhile and then takes the strip from the store, waiting for it there.
    if (! isKnobStripKept (*data, heldKnobFrame))
        workers.start ([store, heldKnobFrame] (std::stop_token stop)
                       { store->knobStrip (heldKnobFrame, stop); });

    fitLoadingStrip (window, loadingFrame);

    const auto started = workers.start ([safeEditor, stopFlag, store, data, heldKnobFrame] (std::stop_token stop)
                                        {
        const auto ending = [&] { return stop.stop_requested() || stopFlag->load(); };

        auto front = store->frontPanel (stop);
        auto frontGrey = store->frontPanelGrey (stop);
        auto missing = store->notFound (stop);
        if (ending())
            return;

        auto strip = knobStripFor (*data, *store, heldKnobFrame, stop);
        if (ending())
            return;

        juce::MessageManager::callAsync ([safeEditor, front, frontGrey, missing, strip] {
            if (auto* editor = safeEditor.getComponent())
                editor->picturesArrived (front, frontGrey, missing, strip); }); });

    if (! started)
        imagesLoading = false; // the instance is going: show what there is
}

void PictureLoading::fitKnobStrip (ZentavoEditor& window, FrameSize knobFrame)
{
    const auto held = EditorPictures::heldFrameSize (knobFrame, EditorPictures::knobFrameSide);
    if (held == knobFrameAsked)
        return;
    knobFrameAsked = held;

    decodeForWindow (
        window, [store = pictures, data = &globalData, held] (std::stop_token stop)
        { return knobStripFor (*data, *store, held, stop); },
        &ZentavoEditor::knobStripArrived);
}

void PictureLoading::decodeForWindow (ZentavoEditor& window, std::function<juce::Image (std::stop_token)> decode, void (ZentavoEditor::*arrived) (const juce::Image&))
{
    juce::Component::SafePointer<ZentavoEditor> safeEditor (&window);
    workers.reapFinished();
    workers.start ([safeEditor, stopFlag = quitting, decode = std::move (decode), arrived] (std::stop_token stop)
                   {
        auto image = decode (stop);
        if (stop.stop_requested() || stopFlag->load() || ! image.isValid())
            return;
        juce::MessageManager::callAsync ([safeEditor, image, arrived] {
            if (auto* editor = safeEditor.getComponent())
                (editor->*arrived) (image); }); });
}

void PictureLoading::fitLoadingStrip (ZentavoEditor& window, FrameSize loadingFrame)
{
    const auto held = EditorPictures::heldFrameSize (loadingFrame, EditorPictures::loadingFrameSide);
    if (held == loadingFrameAsked)
        return;
    loadingFrameAsked = held;

    // A decode for another size is not needed any more.
    loadingStripStop->request_stop();
    loadingStripStop = std::make_shared<std::stop_source>();

    juce::Component::SafePointer<ZentavoEditor> safeEditor (&window);
    workers.reapFinished();
    workers.start ([safeEditor, stopFlag = quitting, store = pictures, held, unneeded = loadingStripStop] (std::stop_token stop)
                   {
        // Stops when the instance goes or when the window no longer shows the loading knob.
        const std::stop_callback instanceGoing (stop, [unneeded] { unneeded->request_stop(); });
        auto loading = store->loadingStrip (held, unneeded->get_token());
        if (unneeded->stop_requested() || stopFlag->load())
            return;
        juce::MessageManager::callAsync ([safeEditor, loading] {
            if (auto* editor = safeEditor.getComponent())
                editor->loadingStripArrived (loading); }); });
}

void PictureLoading::loadingStripUnneeded()
{
    if (loadingFrameAsked == FrameSize {})
        return; // nothing asked
    loadingFrameAsked = {};
    loadingStripStop->request_stop(); // a decode still under way is not needed any more
    loadingStripStop = std::make_shared<std::stop_source>();

    // Several megabytes freed at once stay with the process unless it hands them back.
    workers.reapFinished();
    workers.start ([] (std::stop_token)
                   { platform::releaseFreedMemory(); });
}

void PictureLoading::loadPresetPictures (ZentavoEditor& window)
{
    if (presetPicturesStop != nullptr)
        return; // already under way

    presetPicturesStop = std::make_shared<std::stop_source>();
    juce::Component::SafePointer<ZentavoEditor> safeEditor (&window);
    workers.reapFinished();
    workers.start ([safeEditor, stopFlag = quitting, unneeded = presetPicturesStop] (std::stop_token stop)
                   {
        // Stops when the instance goes or when the page hides before its pictures are in.
        const std::stop_callback instanceGoing (stop, [unneeded] { unneeded->request_stop(); });
        auto decoded = PresetMain::decodePictures (unneeded->get_token());
        if (unneeded->stop_requested() || stopFlag->load())
            return;
        juce::MessageManager::callAsync ([safeEditor, decoded, unneeded] {
            if (auto* editor = safeEditor.getComponent())
                editor->presetPicturesArrived (decoded, *unneeded); }); });
}

bool PictureLoading::presetPicturesTaken (const std::stop_source& decode)
{
    // A decode the page no longer waits for brings nothing.
    if (presetPicturesStop == nullptr || presetPicturesStop.get() != &decode)
        return false;
    presetPicturesStop.reset();
    return true;
}

void PictureLoading::presetPicturesUnneeded()
{
    if (presetPicturesStop == nullptr)
        return;
    presetPicturesStop->request_stop();
    presetPicturesStop.reset();
}

bool PictureLoading::isKnobStripKept (GlobalData& data, FrameSize held)
{
    if (! data.knobFilmStripCached)
        return false;
    const auto strip = data.knobFilmStrip.get();
    return strip.isValid() && frameSizeOf (strip) == held;
}

PictureLoading::FrameSize PictureLoading::frameSizeOf (const juce::Image& strip) noexcept
{
    // Square frames: a frame is as high as the strip is wide.
    return { strip.getWidth(), strip.getWidth() };
}

juce::Image PictureLoading::knobStripFor (GlobalData& data, EditorPictures& store, FrameSize held, std::stop_token stop)
{
    // The knob strip is kept with the instance as well, so later windows take it from there.
    if (isKnobStripKept (data, held))
        return data.knobFilmStrip.get();

    auto strip = store.knobStrip (held, stop);
    if (strip.isValid())
    {
        data.knobFilmStrip.set (strip);
        data.knobFilmStripCached = true;
    }
    return strip;
}
