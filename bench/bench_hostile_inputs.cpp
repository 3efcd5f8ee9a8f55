// Inputs meant to make the readers slow: time must grow with the input, not with its square.
// Each benchmark runs at 1x and 10x the size; Google Benchmark's BigO fit reports the order.
#include <string>

#include <QGuiApplication>
#include <QString>

#include "BenchSupport.h"
#include "core/render/LineWrap.h"
#include "core/render/Markup.h"
#include "core/subtitle/WebVttCueText.h"

namespace {

// One line of n unclosed openers ("<", "{" or "&") between words.
void BM_MarkupOfUnclosedOpeners(benchmark::State &state) {
  const char opener = static_cast<char>(state.range(1));
  std::string text;
  for (int i = 0; i < state.range(0); ++i) {
    text += opener;
    text += "word ";
  }
  const QString line = QString::fromStdString(text);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseMarkup(line, QString(), TMarkupMode::Honour));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MarkupOfUnclosedOpeners)->ArgsProduct({{8000, 80000}, {'<', '{', '&'}})->Complexity(benchmark::oN);

// One WebVTT cue of n elements left open, each with a word: <c>word <i>word <c>word ...
void BM_WebVttCueOfOpenElements(benchmark::State &state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) {
    text += i % 2 == 0 ? "<c>word " : "<i>word ";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(webvtt::ReadCueText(text, true));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WebVttCueOfOpenElements)->Arg(8000)->Arg(80000)->Complexity(benchmark::oN);

// An entry of n words re-flowed over two lines, widths as byte counts.
void BM_WrapOfManyWords(benchmark::State &state) {
  std::string text;
  for (int i = 0; i < state.range(0); ++i) {
    text += "word ";
  }
  const TLineWidthFunction widthOf = [](const std::string &line) { return static_cast<int>(line.size()); };
  for (auto _ : state) {
    benchmark::DoNotOptimize(BalanceIntoTwoLines(text, std::string(), std::string(), widthOf));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapOfManyWords)->Arg(400)->Arg(4000)->Complexity(benchmark::oNLogN);

} // namespace

int main(int argc, char **argv) {
  return RunQtBenchmarks<QGuiApplication>(argc, argv);
}
