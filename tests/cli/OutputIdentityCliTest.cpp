// The bytes every format writes for a set of fixed runs, compared with the manifests kept in
// tests/data/identity: text results (index, script) in full, binary ones by size and SHA-256.
// QC_RECORD_IDENTITY=1 writes the manifests anew instead of comparing.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFilm.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct TIdentityCase {
  const char *name;
  std::vector<std::string> args; // "IN/" and "OUT/" stand for the input and result folders
};

std::string ReplaceAll(std::string text, const std::string &from, const std::string &to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool IsText(const fs::path &file) {
  const std::string extension = file.extension().string();
  return extension == ".idx" || extension == ".xml" || extension == ".SON" || extension == ".son";
}

// Every file under root but the inputs, in name order: text in full (root written as ROOT),
// anything else by size and hash. The job folder's marker names the process and is left out.
std::string Manifest(const fs::path &root, const std::vector<fs::path> &inputs) {
  std::vector<fs::path> files;
  for (const auto &item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file() && std::find(inputs.begin(), inputs.end(), item.path()) == inputs.end() &&
        item.path().filename() != ".quillcraft-job") {
      files.push_back(item.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string manifest;
  for (const fs::path &file : files) {
    const std::string bytes = qctest::ReadBytes(file);
    const std::string name = fs::relative(file, root).string();
    if (IsText(file)) {
      manifest += "file " + name + "\n" + ReplaceAll(ReplaceAll(bytes, root.string(), "ROOT"), "\r\n", "\n");
      if (!manifest.empty() && manifest.back() != '\n') {
        manifest += "\n";
      }
    } else {
      const QByteArray hash = QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                       QCryptographicHash::Sha256);
      manifest +=
          "file " + name + " (" + std::to_string(bytes.size()) + " bytes) sha256 " + hash.toHex().toStdString() + "\n";
    }
  }
  return manifest;
}

class OutputIdentity : public ::testing::TestWithParam<TIdentityCase> {};

TEST_P(OutputIdentity, ResultsMatchTheKeptManifest) {
  const TIdentityCase &identityCase = GetParam();
  qctest::TScratchDir dir;
  const fs::path in = dir.Path() / "in";
  const fs::path out = dir.Path() / "out";
  fs::create_directory(in);
  fs::create_directory(out);
  fs::copy_file(qctest::DataDir() / ".." / ".." / "examples" / "sample.srt", in / "sample.srt");
  fs::copy_file(qctest::DataDir() / "real-files" / "utf8-greek.srt", in / "greek.srt");
  std::ofstream(in / "film.srt") << BenchFilmText();
  std::vector<fs::path> inputs = {in / "sample.srt", in / "greek.srt", in / "film.srt"};
  const auto copyIn = [&](const fs::path &from, const char *name) {
    fs::copy_file(from, in / name);
    inputs.push_back(in / name);
  };
  copyIn(qctest::DataDir() / "ass" / "styled.ass", "styled.ass");
  copyIn(qctest::DataDir() / "ass" / "old-style.ssa", "old-style.ssa");
  copyIn(qctest::DataDir() / "webvtt" / "positions.vtt", "positions.vtt");
  copyIn(qctest::DataDir() / "real-files" / "markup.sub", "markup.sub");
  copyIn(qctest::DataDir() / "real-files" / "mpl2.txt", "mpl2.txt");
  std::ofstream(in / "overlap.srt") << "1\n00:00:01,000 --> 00:00:04,000\nThe first line\n\n"
                                       "2\n00:00:02,000 --> 00:00:05,000\nThe second line\n\n"
                                       "3\n00:00:03,000 --> 00:00:03,500\n{\\an8}At the top\n";
  inputs.push_back(in / "overlap.srt");

  std::vector<std::string> args;
  for (const std::string &arg : identityCase.args) {
    args.push_back(ReplaceAll(ReplaceAll(arg, "IN/", in.string() + "/"), "OUT/", out.string() + "/"));
  }
  const qctest::TRunResult run = qctest::RunCli(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const std::string manifest = Manifest(dir.Path(), inputs);
  const fs::path kept = qctest::DataDir() / "identity" / (std::string(identityCase.name) + ".txt");
  if (std::getenv("QC_RECORD_IDENTITY") != nullptr) {
    fs::create_directories(kept.parent_path());
    std::ofstream(kept, std::ios::binary) << manifest;
    GTEST_SKIP() << "recorded " << kept;
  }
  EXPECT_EQ(manifest, qctest::ReadBytes(kept)) << "the results differ from " << kept;
}

const TIdentityCase kCases[] = {
    // The language is given: a file named without one is written undetermined, and these runs keep
    // the bytes of the manifests.
    {"sample_vobsub", {"convert", "IN/sample.srt", "--lang", "el", "--out", "OUT/result"}},
    {"sample_sup", {"convert", "IN/sample.srt", "--lang", "el", "--format", "sup", "--out", "OUT/result"}},
    {"sample_spumux", {"convert", "IN/sample.srt", "--lang", "el", "--format", "spumux", "--out", "OUT/result"}},
    {"sample_keep_job_folder", {"convert", "IN/sample.srt", "--lang", "el", "--keep-job-folder"}},
    {"film_vobsub", {"convert", "IN/film.srt", "--lang", "el", "--out", "OUT/result"}},
    {"film_sup", {"convert", "IN/film.srt", "--lang", "el", "--format", "sup", "--out", "OUT/result"}},
    {"film_spumux", {"convert", "IN/film.srt", "--lang", "el", "--format", "spumux", "--out", "OUT/result"}},
    {"tracks_vobsub", {"convert", "--track", "en=IN/sample.srt", "--track", "el=IN/greek.srt", "--out", "OUT/result"}},
    {"forced_vobsub", {"convert", "IN/sample.srt", "--lang", "el", "--forced", "--out", "OUT/result"}},
    {"forced_sup", {"convert", "IN/sample.srt", "--lang", "el", "--forced", "--format", "sup", "--out", "OUT/result"}},
    {"forced_spumux",
     {"convert", "IN/sample.srt", "--lang", "el", "--forced", "--format", "spumux", "--out", "OUT/result"}},
    {"ntsc_vobsub",
     {"convert", "IN/film.srt", "--lang", "el", "--fps", "29970", "--method", "dvd", "--out", "OUT/result"}},
    {"ntsc_sup",
     {"convert", "IN/sample.srt", "--lang", "el", "--fps", "29970", "--format", "sup", "--resolution", "480", "--out",
      "OUT/result"}},
    {"ntsc_spumux",
     {"convert", "IN/sample.srt", "--lang", "el", "--fps", "23976", "--format", "spumux", "--out", "OUT/result"}},
    {"wide_vobsub", {"convert", "IN/sample.srt", "--lang", "el", "--aspect", "16:9", "--out", "OUT/result"}},
    {"wide_sup",
     {"convert", "IN/sample.srt", "--lang", "el", "--aspect", "16:9", "--format", "sup", "--resolution", "576", "--out",
      "OUT/result"}},
    {"wide_spumux",
     {"convert", "IN/sample.srt", "--lang", "el", "--aspect", "16:9", "--format", "spumux", "--out", "OUT/result"}},
    {"film_sup_four_colours",
     {"convert", "IN/film.srt", "--lang", "el", "--format", "sup", "--colours", "4", "--out", "OUT/result"}},
    {"sample_bdn",
     {"convert", "IN/sample.srt", "--lang", "el", "--format", "bdn", "--fps", "23976", "--out", "OUT/result"}},
    {"forced_bdn",
     {"convert", "IN/sample.srt", "--lang", "el", "--forced", "--format", "bdn", "--fps", "29970", "--drop-frame",
      "--png", "32", "--colours", "4", "--resolution", "720", "--out", "OUT/result"}},
    // Scripts through every format, on both frames and with the frame's options.
    {"styled_vobsub", {"convert", "IN/styled.ass", "--lang", "el", "--out", "OUT/result"}},
    {"styled_sup", {"convert", "IN/styled.ass", "--lang", "el", "--format", "sup", "--out", "OUT/result"}},
    {"styled_sup_576",
     {"convert", "IN/styled.ass", "--lang", "el", "--format", "sup", "--resolution", "576", "--out", "OUT/result"}},
    {"styled_spumux", {"convert", "IN/styled.ass", "--lang", "el", "--format", "spumux", "--out", "OUT/result"}},
    {"styled_wide_vobsub", {"convert", "IN/styled.ass", "--lang", "el", "--aspect", "16:9", "--out", "OUT/result"}},
    {"styled_wide_spumux",
     {"convert", "IN/styled.ass", "--lang", "el", "--aspect", "16:9", "--format", "spumux", "--out", "OUT/result"}},
    {"styled_ntsc_vobsub", {"convert", "IN/styled.ass", "--lang", "el", "--fps", "29970", "--out", "OUT/result"}},
    {"styled_ntsc_sup",
     {"convert", "IN/styled.ass", "--lang", "el", "--fps", "29970", "--format", "sup", "--resolution", "480", "--out",
      "OUT/result"}},
    {"styled_ntsc_spumux",
     {"convert", "IN/styled.ass", "--lang", "el", "--fps", "29970", "--format", "spumux", "--out", "OUT/result"}},
    {"styled_forced_vobsub", {"convert", "IN/styled.ass", "--lang", "el", "--forced", "--out", "OUT/result"}},
    {"styled_forced_sup",
     {"convert", "IN/styled.ass", "--lang", "el", "--forced", "--format", "sup", "--out", "OUT/result"}},
    {"styled_forced_spumux",
     {"convert", "IN/styled.ass", "--lang", "el", "--forced", "--format", "spumux", "--out", "OUT/result"}},
    {"old_style_vobsub", {"convert", "IN/old-style.ssa", "--lang", "el", "--out", "OUT/result"}},
    {"old_style_sup", {"convert", "IN/old-style.ssa", "--lang", "el", "--format", "sup", "--out", "OUT/result"}},
    {"old_style_sup_576",
     {"convert", "IN/old-style.ssa", "--lang", "el", "--format", "sup", "--resolution", "576", "--out", "OUT/result"}},
    {"old_style_spumux", {"convert", "IN/old-style.ssa", "--lang", "el", "--format", "spumux", "--out", "OUT/result"}},
    // The other readers, the looks that need full colour, entries on screen together.
    {"webvtt_vobsub", {"convert", "IN/positions.vtt", "--lang", "el", "--out", "OUT/result"}},
    {"microdvd_sup", {"convert", "IN/markup.sub", "--lang", "el", "--format", "sup", "--out", "OUT/result"}},
    {"mpl2_vobsub", {"convert", "IN/mpl2.txt", "--lang", "el", "--out", "OUT/result"}},
    {"looks_sup",
     {"convert", "IN/sample.srt", "--lang", "el", "--format", "sup", "--shadow", "3", "--box", "line", "--out",
      "OUT/result"}},
    {"looks_bdn",
     {"convert", "IN/sample.srt", "--lang", "el", "--format", "bdn", "--fps", "23976", "--shadow", "3", "--box",
      "block", "--out", "OUT/result"}},
    {"overlap_vobsub", {"convert", "IN/overlap.srt", "--lang", "el", "--out", "OUT/result"}},
    {"overlap_sup", {"convert", "IN/overlap.srt", "--lang", "el", "--format", "sup", "--out", "OUT/result"}},
    {"overlap_bdn",
     {"convert", "IN/overlap.srt", "--lang", "el", "--format", "bdn", "--fps", "25000", "--out", "OUT/result"}},
};

INSTANTIATE_TEST_SUITE_P(Formats, OutputIdentity, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TIdentityCase> &param) {
                           return std::string(param.param.name);
                         });

} // namespace
