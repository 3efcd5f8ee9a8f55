// Charset decoding of 8-bit subtitle text: iconv tables, the system default and the symbol map.
#include "core/render/CharsetDecoding.h"

#include <QFont>
#include <QRawFont>
#include <QStringDecoder>

#include <cerrno>
#include <iconv.h>

#include "core/common/Errors.h"
#include "core/render/NameTables.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Owns one iconv conversion descriptor to UTF-32LE.
class TIconv {
public:
  explicit TIconv(const char *fromName) : m_cd(iconv_open("UTF-32LE", fromName)) {
    if (m_cd == reinterpret_cast<iconv_t>(-1)) {
      throw TFormatError(std::string("the code page ") + fromName + " is not known to iconv");
    }
  }
  ~TIconv() { iconv_close(m_cd); }
  TIconv(const TIconv &) = delete;
  TIconv &operator=(const TIconv &) = delete;
  iconv_t Handle() const { return m_cd; }

private:
  iconv_t m_cd;
};

void AppendUtf32Le(QString &text, const char *bytes, std::size_t size) {
  for (std::size_t i = 0; i + 3 < size; i += 4) {
    const char32_t code = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                          (static_cast<unsigned char>(bytes[i + 2]) << 16) |
                          (static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 3])) << 24);
    text.append(QString::fromUcs4(&code, 1));
  }
}

} // namespace

QString DecodeWithIconv(const std::string &bytes, const char *iconvName) {
  TIconv converter(iconvName);
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  char out[1024];
  // Stateful code pages (1255 composes base letters with following points) hold the last
  // character back until more input or a flush comes.
  const auto flush = [&]() {
    char *outPtr = out;
    std::size_t outLeft = sizeof out;
    iconv(converter.Handle(), nullptr, nullptr, &outPtr, &outLeft);
    AppendUtf32Le(text, out, sizeof out - outLeft);
  };
  char *in = const_cast<char *>(bytes.data());
  std::size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char *outPtr = out;
    std::size_t outLeft = sizeof out;
    const std::size_t result = iconv(converter.Handle(), &in, &inLeft, &outPtr, &outLeft);
    const int reason = errno;
    AppendUtf32Le(text, out, sizeof out - outLeft);
    if (result != static_cast<std::size_t>(-1) || reason == E2BIG) {
      continue;
    }
    // EILSEQ: a byte the code page does not define; EINVAL: a multi-byte sequence cut off at the
    // end. Either way one byte becomes the replacement character and reading goes on.
    flush();
    text.append(QString::fromUcs4(&kReplacement, 1));
    ++in;
    --inLeft;
  }
  flush();
  return text;
}

namespace {

// Code pages whose text can look like UTF-8 (two-byte characters with trail bytes above 127).
bool IsMultiByteCodePage(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

QString DecodeUtf8(const std::string &bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

QString DecodeSubtitleText(const std::string &bytes, std::uint8_t charset, const QFont *symbolFont,
                           const std::string &textEncoding) {
  const int codePage = CodePageOfCharset(charset);
  const bool fileIsUtf8 = textEncoding == "UTF-8";
  if (fileIsUtf8 && codePage != kCodePageSymbol && !IsMultiByteCodePage(codePage)) {
    return DecodeUtf8(bytes);
  }
  if (codePage == kCodePageSystemDefault && !textEncoding.empty()) {
    return DecodeWithIconv(bytes, textEncoding.c_str());
  }
  if (codePage == kCodePageSystemDefault) {
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!utf8.hasError()) {
      return text;
    }
    return DecodeWithIconv(bytes, "CP1252");
  }
  if (codePage == kCodePageSymbol) {
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    const QRawFont rawFont = symbolFont ? QRawFont::fromFont(*symbolFont) : QRawFont();
    for (char byte : bytes) {
      const auto value = static_cast<unsigned char>(byte);
      const char16_t symbolCode = static_cast<char16_t>(0xF000 + value);
      if (rawFont.isValid() && rawFont.supportsCharacter(QChar(symbolCode))) {
        text.append(QChar(symbolCode));
      } else {
        text.append(QChar(static_cast<char16_t>(value)));
      }
    }
    return text;
  }
  return DecodeWithIconv(bytes, IconvNameOfCodePage(codePage).c_str());
}
