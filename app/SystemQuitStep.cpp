#include "SystemQuitStep.h"

namespace systemquit
{
bool runStep (juce::ModalComponentManager& modalComponents, const Actions& actions)
{
    if (actions.storeState)
        actions.storeState();

    // Dismisses every modal component, oldest first, each with the result 0.
    if (modalComponents.cancelAllModalComponents())
    {
        if (actions.retryAfter)
            actions.retryAfter (retryDelayMs);
        return false;
    }

    if (actions.quit)
        actions.quit();
    return true;
}
} // namespace systemquit
