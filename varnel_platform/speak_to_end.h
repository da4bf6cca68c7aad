#pragma once

#include "varnel_platform/text_to_speech_engine.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace varnel::platform {

// The longest the text can take to say: half a minute and a quarter of a second a character, several
// times what the slowest voice needs.
std::chrono::milliseconds speakingLimit(const QString& text);

// Says the text and completes when the synthesiser has finished it (or was stopped). Raises StateError
// kSoundOutputUnanswered when it has not begun within `startLimit`, and "Voice playback failed. Try
// again." when there is no synthesiser, when it reports an error, or when it has not finished within
// `speakingLimit(text)` of starting; the synthesiser is then stopped.
QCoro::Task<void> speakToEnd(TextToSpeechEnginePtr engine, QString text,
                             std::chrono::milliseconds startLimit = std::chrono::seconds(5));

}  // namespace varnel::platform
