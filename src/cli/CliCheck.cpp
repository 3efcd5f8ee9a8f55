// quillcraft-cli check: the load command's fit check over every entry of a file.
#include <iostream>
#include <sstream>

#include "cli/CliCommands.h"
#include "cli/CliQt.h"
#include "cli/CliRenderOptions.h"
#include "core/render/FitCheck.h"
#include "core/subtitle/Subtitle.h"

namespace {

// The load command's view of the check: the flags as a fresh load leaves them, the settings of
// the command line, and the messages collected for printing.
class TCheckHost : public IFitCheckHost {
public:
  explicit TCheckHost(const TRenderSettings &settings) : m_settings(settings), m_sink(m_messages) {}
  bool StyleFits() const override { return m_styleFits; }
  void SetStyleFits(bool fits) override { m_styleFits = fits; }
  bool SubtitleReady() const override { return m_subtitleReady; }
  void SetSubtitleReady(bool ready) override { m_subtitleReady = ready; }
  void EmptyEntryList() override {}
  IMessageSink &Messages() override { return m_sink; }
  TRenderSettings CurrentRenderSettings() const override { return m_settings; }

  std::ostringstream m_messages;

private:
  bool m_styleFits = true;
  bool m_subtitleReady = false;
  TRenderSettings m_settings;
  TConsoleSink m_sink;
};

} // namespace

int CliCheck(const CliArgs &args) {
  const TCliOptions options(args, RenderOptionNames());
  if (options.Positional().size() != 1) {
    throw TUsageError("check takes one subtitle file");
  }
  const TCliRenderOptions renderOptions = ParseRenderOptions(options);
  const std::string &file = options.Positional()[0];
  TCliQt qt;
  const std::unique_ptr<TSubtitle> subtitle = LoadSubtitleForCli(file, renderOptions);
  if (!subtitle) {
    return kExitRefused;
  }
  TCheckHost host(renderOptions.settings);
  CheckAllLines(host, *subtitle);
  if (host.SubtitleReady()) {
    std::cout << host.m_messages.str();
    return kExitOk;
  }
  std::cerr << file << ": " << host.m_messages.str();
  return kExitRefused;
}
