#pragma once

namespace varnel::design {

// The glyphs the browser draws itself, so they share one stroke weight and one 24-unit grid. The order
// is the painter's case order.
enum class BrowserSymbol {
  back,
  forward,
  reload,
  close,
  plus,
  chevron,
  search,
  assistant,
  sidebar,
  link,
  waveform,
  send,
  stop,
  speaker,
};

}  // namespace varnel::design
