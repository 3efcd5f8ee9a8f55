// The job host: what the generation job reads from and reports to the front end that runs it.
#pragma once

#include <memory>
#include <string>
#include <vector>

class IColourChoice;
class IMessageSink;
class TSubtitle;
struct TRenderSettings;  // core/render/RenderSettings.h
struct TSubtitlePicture; // core/render/SubtitleRenderer.h

// One more subtitle stream of the same pair: its document (already fitted), the file it came
// from and its two-letter language code.
struct TJobTrack {
  std::shared_ptr<const TSubtitle> document;
  std::string fileName;
  std::string lang;
};

// Each front end (main window, command line, tests) implements this. The job reads the render
// settings once per entry in its layout pass, before any picture is drawn (pictures are then drawn
// ahead on every core), so a setting changed while pictures are drawn applies to the next job; the
// colour choice is read when the palette is written and again at the index rewrite.
class IJobHost {
public:
  virtual ~IJobHost() = default;

  // The loaded document. The job takes it once at its start and keeps it alive to its end, so
  // loading another file during a job cannot take the entries away from under it; null when
  // nothing is loaded.
  virtual std::shared_ptr<const TSubtitle> LoadedSubtitle() const = 0;
  // True once a file has loaded and every line passed the fit check.
  virtual bool SubtitleReady() const = 0;
  // The loaded file's name as the front end records it; the job folder and the results go in
  // its folder ("" when no file was ever chosen: the current folder).
  virtual std::string LoadedFileName() const = 0;

  // The render settings as the controls show them now; read again for every entry.
  virtual TRenderSettings RenderSettings() const = 0;
  // The frame-rate text in thousandths of a frame per second ("25000", "23976").
  virtual std::string FpsText() const = 0;
  // True for a 720 x 576 frame, false for 720 x 480.
  virtual bool IsPal() const = 0;
  // The two-letter language code of the VobSub stream ("el").
  virtual std::string VobSubLang() const = 0;
  // Where the pair goes: BASE for BASE.idx and BASE.sub, its folder already there. Empty (the
  // window's way): "Converted.idx" and "Converted.sub" beside the loaded file.
  virtual std::string OutputBase() const { return {}; }
  // True when every sub-picture is to be marked forced, so that players showing only forced
  // subtitles show them all; the window never asks for it.
  virtual bool ForcedDisplay() const { return false; }
  // Streams 1, 2, ... of the pair after the loaded document's stream 0, each in its own
  // language; taken once at the job's start. The window has none.
  virtual std::vector<TJobTrack> ExtraTracks() const { return {}; }
  // The three colours and the colour method; read when the palette file is written and again
  // at the index rewrite.
  virtual const IColourChoice &ColourChoice() const = 0;

  // The progress bar: its range, then its position after each entry.
  virtual void SetProgressRange(int minimum, int maximum) = 0;
  virtual void SetProgressPosition(int position) = 0;
  // Lets pending window events through; called once per entry.
  virtual void ProcessPendingEvents() = 0;
  // The picture just rendered for an entry, with its display rectangle on the frame.
  virtual void ShowRenderedPicture(const TSubtitlePicture &rendered) = 0;
  // True to have the job write every picture into the job folder as a BMP file and leave the
  // folder in place at its end, for inspection; otherwise the pictures go to the converter in
  // memory and the folder is removed.
  virtual bool KeepJobFolder() const { return false; }
  // After "All Done!" has been acknowledged: empty the entry list and enable loading.
  virtual void JobFinished() = 0;

  // Where the job's messages go ("Please load an Srt/Sub/Txt file.", "All Done!" ...).
  virtual IMessageSink &Messages() = 0;
};
