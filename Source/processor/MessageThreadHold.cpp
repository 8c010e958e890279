/*
 * Reports whether the caller is on the message thread and, when it is not, takes the message
 * manager lock for it.
 */
#include "MessageThreadHold.h"

bool isOnMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager == nullptr || manager->isThisTheMessageThread();
}

std::unique_ptr<juce::MessageManagerLock> lockMessageThreadUnlessOnIt()
{
    if (isOnMessageThread())
        return nullptr;
    return std::make_unique<juce::MessageManagerLock>();
}
