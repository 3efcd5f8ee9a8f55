// A job host for tests: settings in plain members, every call the job makes recorded.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/colour/ColourModel.h"
#include "core/job/JobHost.h"
#include "core/render/RenderSettings.h"
#include "core/render/SubtitleRenderer.h"
#include "core/subtitle/Subtitle.h"
#include "support/TestSupport.h"

namespace qctest {

class TFakeJobHost : public IJobHost {
public:
  std::shared_ptr<const TSubtitle> LoadedSubtitle() const override { return m_document; }
  bool SubtitleReady() const override { return m_ready; }
  std::string LoadedFileName() const override { return m_fileName; }
  TRenderSettings RenderSettings() const override {
    ++m_settingsReads;
    return m_settings;
  }
  std::string FpsText() const override { return m_fpsText; }
  bool IsPal() const override { return m_isPal; }
  std::string VobSubLang() const override { return m_lang; }
  // The first read gets m_paletteChoice, every later one m_rewriteChoice.
  const IColourChoice &ColourChoice() const override {
    return m_colourReads++ == 0 ? m_paletteChoice : m_rewriteChoice;
  }
  void SetProgressRange(int minimum, int maximum) override {
    m_progressMin = minimum;
    m_progressMax = maximum;
  }
  void SetProgressPosition(int position) override { m_positions.push_back(position); }
  void ProcessPendingEvents() override {
    ++m_pendingEventCalls;
    if (m_onPendingEvents) {
      m_onPendingEvents(m_pendingEventCalls);
    }
  }
  void ShowRenderedPicture(const TSubtitlePicture &rendered) override {
    m_shown.push_back(rendered.displayRect);
    if (m_onPicture) {
      m_onPicture(static_cast<int>(m_shown.size()));
    }
  }
  bool KeepJobFolder() const override { return m_keepJobFolder; }
  void JobFinished() override { ++m_finishedCalls; }
  IMessageSink &Messages() override { return m_messagesOverride ? *m_messagesOverride : m_sink; }

  // A document of entries (start frame, end frame, text 1, text 2).
  void Load(const std::string &fileName, const std::vector<SubtitleLine> &entries) {
    auto document = std::make_shared<TSubtitle>();
    for (const SubtitleLine &entry : entries) {
      document->AddLine(entry.StartFrame, entry.EndFrame, entry.Text1, entry.Text2, entry.Text3);
    }
    m_document = document;
    m_fileName = fileName;
    m_ready = true;
  }

  std::shared_ptr<const TSubtitle> m_document;
  bool m_ready = false;
  std::string m_fileName;
  TRenderSettings m_settings;
  std::string m_fpsText = "25000";
  bool m_isPal = true;
  std::string m_lang = "el";
  bool m_keepJobFolder = false;
  TFixedColourChoice m_paletteChoice;
  TFixedColourChoice m_rewriteChoice;
  TRecordingSink m_sink;
  IMessageSink *m_messagesOverride = nullptr; // messages go here instead of m_sink when set

  mutable int m_settingsReads = 0;
  mutable int m_colourReads = 0;
  int m_progressMin = -1;
  int m_progressMax = -1;
  std::vector<int> m_positions;
  int m_pendingEventCalls = 0;
  std::vector<TDisplayRect> m_shown;
  int m_finishedCalls = 0;
  std::function<void(int call)> m_onPendingEvents;
  std::function<void(int entry)> m_onPicture;
};

} // namespace qctest
