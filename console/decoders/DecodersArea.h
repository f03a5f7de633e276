// The decoders area of the console: the decoder connection wizard ("CConnectDecoderDialog",
// DecoderWizardPages.h), which opens by class name. The area has no commands and no page of its
// own.
#pragma once

struct SConsoleAreaRegistry;

// The area's dialog; called once at start on the user-interface thread.
void RegisterDecodersArea(const SConsoleAreaRegistry& registry);
