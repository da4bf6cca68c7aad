#pragma once

#include "varnel_platform/text_to_speech_engine.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

namespace varnel::platform {

// Says the text and completes when the synthesiser has finished it (or was stopped). Raises StateError
// "Voice playback failed. Try again." when there is no synthesiser, when it reports an error, or when
// it has not started within `startLimit`.
QCoro::Task<void> speakToEnd(TextToSpeechEnginePtr engine, QString text,
                             std::chrono::milliseconds startLimit = std::chrono::seconds(5));

}  // namespace varnel::platform
