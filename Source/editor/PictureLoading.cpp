#include "PictureLoading.h"

#include "ZentavoEditor.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/Helpers/StopAwareWait.h"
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
            window, std::make_shared<std::stop_source>(), {}, [store] (std::stop_token stop)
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

    // A decode for the size asked before is not needed any more: a drag of the size setting
    // would otherwise decode the strip once for every step it passed.
    knobStripStop->request_stop();
    knobStripStop = std::make_shared<std::stop_source>();

    decodeForWindow (
        window, knobStripStop, sizeSettles, [store = pictures, data = &globalData, held] (std::stop_token stop)
        { return knobStripFor (*data, *store, held, stop); },
        &ZentavoEditor::knobStripArrived);
}

bool PictureLoading::knobStripTaken (const juce::Image& strip)
{
    if (! strip.isValid() || frameSizeOf (strip) != knobFrameAsked)
        return false;

    // Kept only here, on the message thread: the instance keeps the strip its window draws, never
    // one whose decode ended later.
    globalData.knobFilmStrip.set (strip);
    globalData.knobFilmStripCached = true;
    return true;
}

void PictureLoading::decodeForWindow (ZentavoEditor& window,
                                      std::shared_ptr<std::stop_source> unneeded,
                                      std::chrono::milliseconds settle,
                                      std::function<juce::Image (std::stop_token)> decode,
                                      void (ZentavoEditor::*arrived) (const juce::Image&))
{
    juce::Component::SafePointer<ZentavoEditor> safeEditor (&window);
    workers.reapFinished();
    workers.start ([safeEditor, stopFlag = quitting, unneeded = std::move (unneeded), settle, decode = std::move (decode), arrived] (std::stop_token stop)
                   {
        // Stops when the instance goes or when the window no longer needs the picture.
        const std::stop_callback instanceGoing (stop, [unneeded] { unneeded->request_stop(); });
        if (! sleepUnlessStopped (unneeded->get_token(), *stopFlag, settle))
            return;
        auto image = decode (unneeded->get_token());
        if (unneeded->stop_requested() || stopFlag->load() || ! image.isValid())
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
    const bool newSize = loadingFrameAsked != FrameSize {};
    loadingFrameAsked = held;

    // A decode for another size is not needed any more.
    loadingStripStop->request_stop();
    loadingStripStop = std::make_shared<std::stop_source>();

    // Asked for the first time (the window opens, or shows the loading knob again), it decodes at
    // once; for a new size, once the size holds.
    decodeForWindow (
        window, loadingStripStop, newSize ? sizeSettles : std::chrono::milliseconds(), [store = pictures, held] (std::stop_token stop)
        { return store->loadingStrip (held, stop); },
        &ZentavoEditor::loadingStripArrived);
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
    // The instance keeps the strip its window took (knobStripTaken): later windows take it there.
    if (isKnobStripKept (data, held))
        return data.knobFilmStrip.get();
    return store.knobStrip (held, stop);
}
