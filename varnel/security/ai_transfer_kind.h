#pragma once

namespace varnel::security {

// What a transfer to an AI service carries: the agent's planning requests, the page assistant's
// question, an uploaded image or PDF, a backend search answer or research run, a question about
// selected text, read-aloud text, or recorded voice.
enum class AiTransferKind { agent, chat, ocr, search, selectedText, speech, voice };

}  // namespace varnel::security
