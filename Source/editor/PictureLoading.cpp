#include "PictureLoading.h"

#include "ZentavoEditor.h"

#include "Globale module/GlobalData/GlobalData.h"
#include "Globale module/GlobalData/Workers.h"
#include "Globale module/PresetPage/MainComponent.h"

PictureLoading::PictureLoading (GlobalData& globalDataToUse, Workers& workersToUse)
    : globalData (globalDataToUse)
    , workers (workersToUse)
{
}

PictureLoading::~PictureLoading()
{
    stop();
}

void PictureLoading::start (ZentavoEditor& window)
{
    imagesLoading = true;

    // Decoding happens on workers; the pictures come back to the message thread, and only there
    // do components see them. The jobs hold nothing of the window but a safe pointer. The loading
    // strip decodes beside the rest: the main page does not wait for the loading animation.
    juce::Component::SafePointer<ZentavoEditor> safeEditor (&window);
    auto stopFlag = quitting;
    auto store = pictures;
    auto* data = &globalData;

    workers.reapFinished();

    // The knob strip, the largest picture, starts at once on a job of its own; the job below
    // decodes the rest meanwhile and then takes the strip from the store, waiting for it there.
    if (! (data->knobFilmStripCached && data->knobFilmStrip.get().isValid()))
        workers.start ([store] (std::stop_token stop)
                       { store->knobStrip (stop); });

    workers.start ([safeEditor, store] (std::stop_token stop)
                   {
        auto loading = store->loadingStrip (stop);
        if (stop.stop_requested())
            return;
        juce::MessageManager::callAsync ([safeEditor, loading] {
            if (auto* editor = safeEditor.getComponent())
                editor->loadingStripArrived (loading); }); });

    const auto started = workers.start ([safeEditor, stopFlag, store, data] (std::stop_token stop)
                                        {
        const auto ending = [&] { return stop.stop_requested() || stopFlag->load(); };

        auto front = store->frontPanel (stop);
        auto frontGrey = store->frontPanelGrey (stop);
        auto missing = store->notFound (stop);
        if (ending())
            return;

        // The knob strip is kept with the instance as well, so later windows take it from there.
        juce::Image strip;
        if (data->knobFilmStripCached)
            strip = data->knobFilmStrip.get();
        if (! strip.isValid())
        {
            strip = store->knobStrip (stop);
            if (strip.isValid())
            {
                data->knobFilmStrip.set (strip);
                data->knobFilmStripCached = true;
            }
        }
        if (ending())
            return;

        juce::MessageManager::callAsync ([safeEditor, front, frontGrey, missing, strip] {
            if (auto* editor = safeEditor.getComponent())
                editor->picturesArrived (front, frontGrey, missing, strip); });
        if (ending())
            return;

        // The preset page's pictures too, so that opening the page decodes nothing.
        auto presetPictures = PresetMain::decodePictures();
        juce::MessageManager::callAsync ([safeEditor, presetPictures] {
            if (auto* editor = safeEditor.getComponent())
                editor->getPresetPage().SetPictures (presetPictures); }); });

    if (! started)
        imagesLoading = false; // the instance is going: show what there is
}
