// Reading subtitle markup: HTML-like tags, override and frame-based brace codes, entities.
#include "core/render/Markup.h"

#include <QStringList>

namespace {

struct TLineParse {
  TMarkedLine line;
  TStyleSet entryStyle = 0; // from a frame-based {Y:...} code: applies to the entry's other lines
  TStyleSet openStyle = 0;  // tags and override codes still open at the end of the line
  int alignment = 0;        // {\anN}: 1-9, 0 for none
  TCuePlace cue;            // {\cue(...)}
};

class TMarkupParser {
public:
  // style: what the line starts with; open: the part of it opened by tags of an earlier line.
  TMarkupParser(TMarkupMode mode, TStyleSet style, TStyleSet open)
      : m_honour(mode == TMarkupMode::Honour), m_style(style | open), m_open(open) {}

  TLineParse Parse(const QString &text) {
    qsizetype i = 0;
    while (i < text.size()) {
      // Plain text up to the next character that may open a tag, a code or an entity is taken
      // whole (a line without any is the line itself, shared).
      const qsizetype plainEnd = NextOpener(text, i);
      if (plainEnd > i) {
        if (i == 0 && plainEnd == text.size() && m_text.isEmpty()) {
          m_text = text;
        } else {
          m_text += QStringView(text).mid(i, plainEnd - i);
        }
        i = plainEnd;
        continue;
      }
      const QChar c = text[i];
      qsizetype next = -1;
      if (c == u'<') {
        next = Tag(text, i);
      } else if (c == u'{') {
        next = BraceCode(text, i);
      } else if (c == u'&') {
        next = Entity(text, i);
      } else if (c == u'\\' && i + 1 < text.size() && text[i + 1] == u'h') {
        // \h, the hard space of scripts, which files made from them carry.
        m_text += QChar(0x00A0);
        next = i + 2;
      }
      if (next < 0) {
        m_text += c;
        ++i;
      } else {
        i = next;
      }
    }
    Flush();
    m_result.openStyle = m_honour ? m_open : 0;
    return std::move(m_result);
  }

private:
  // The first '<', '{', '&' or backslash at or after `from`; the text's size when there is none.
  static qsizetype NextOpener(const QString &text, qsizetype from) {
    const QChar *chars = text.constData();
    qsizetype i = from;
    while (i < text.size() && chars[i] != u'<' && chars[i] != u'{' && chars[i] != u'&' && chars[i] != u'\\') {
      ++i;
    }
    return i;
  }

  // A tag or override code: it lasts until closed, also into the entry's next line.
  void SetTagFlag(TStyleSet flag, bool on) {
    m_open = on ? TStyleSet(m_open | flag) : TStyleSet(m_open & ~flag);
    SetFlag(flag, on);
  }

  void SetFlag(TStyleSet flag, bool on) {
    if (!m_honour) {
      return;
    }
    const TStyleSet style = on ? TStyleSet(m_style | flag) : TStyleSet(m_style & ~flag);
    if (style != m_style) {
      Flush();
      m_style = style;
    }
  }

  void Flush() {
    if (m_text.isEmpty()) {
      return;
    }
    m_result.line.runs.push_back({m_text, m_style});
    m_text.clear();
  }

  // The first `closer` after `at`, or -1; each closer is searched for once per line, however
  // many openers come before it, so a line of many unclosed "<" or "{" costs no more than its
  // length.
  struct TNextCloser {
    qsizetype from = -1; // searched from here on; -1: not yet
    qsizetype at = -1;   // what the search found
  };
  static qsizetype NextCloser(const QString &text, qsizetype at, QChar closer, TNextCloser &cache) {
    if (cache.from < 0 || (cache.at >= 0 && cache.at <= at)) {
      cache.from = at + 1;
      cache.at = text.indexOf(closer, at + 1);
    }
    return cache.at;
  }

  // <name ...> or </name>: the index after the ">", or -1 when the "<" is text.
  qsizetype Tag(const QString &text, qsizetype at) {
    const qsizetype close = NextCloser(text, at, u'>', m_nextTagEnd);
    if (close < 0) {
      return -1;
    }
    qsizetype nameStart = at + 1;
    const bool closing = nameStart < close && text[nameStart] == u'/';
    nameStart += closing ? 1 : 0;
    qsizetype nameEnd = nameStart;
    while (nameEnd < close && text[nameEnd].isLetter() && text[nameEnd].unicode() < 128) {
      ++nameEnd;
    }
    if (nameEnd == nameStart || (nameEnd < close && text[nameEnd] != u' ' && text[nameEnd] != u'/')) {
      return -1;
    }
    const QString name = text.mid(nameStart, nameEnd - nameStart).toLower();
    if (name == u"i") {
      SetTagFlag(kStyleItalic, !closing);
    } else if (name == u"b") {
      SetTagFlag(kStyleBold, !closing);
    } else if (name == u"u") {
      SetTagFlag(kStyleUnderline, !closing);
    }
    return close + 1;
  }

  // {\override\codes} or a frame-based {x:value} code: the index after the "}", or -1.
  qsizetype BraceCode(const QString &text, qsizetype at) {
    const qsizetype close = NextCloser(text, at, u'}', m_nextBraceEnd);
    if (close < 0 || close == at + 1) {
      return -1;
    }
    // Only a code is copied: a "{" that starts none is text at once.
    const QChar first = text[at + 1];
    const bool frameBased = close - at > 2 && first.isLetter() && first.unicode() < 128 && text[at + 2] == u':';
    if (first != u'\\' && !frameBased) {
      return -1;
    }
    const QString body = text.mid(at + 1, close - at - 1);
    if (body.startsWith(u'\\')) {
      for (const QString &code : body.split(u'\\', Qt::SkipEmptyParts)) {
        OverrideCode(code.trimmed());
      }
      return close + 1;
    }
    if (body.size() >= 2 && body[0].isLetter() && body[0].unicode() < 128 && body[1] == u':') {
      FrameBasedCode(body[0], body.mid(2));
      return close + 1;
    }
    return -1;
  }

  void OverrideCode(const QString &code) {
    if (code.startsWith(u"cue(") && code.endsWith(u')')) {
      if (m_honour) {
        CuePlace(code.mid(4, code.size() - 5));
      }
      return;
    }
    if (code.size() == 3 && code.startsWith(u"an") && code[2] >= u'1' && code[2] <= u'9') {
      if (m_honour) {
        m_result.alignment = code[2].unicode() - u'0';
      }
      return;
    }
    static const struct {
      char16_t letter;
      TStyleSet flag;
    } kFlags[] = {{u'i', kStyleItalic}, {u'b', kStyleBold}, {u'u', kStyleUnderline}};
    for (const auto &flag : kFlags) {
      if (code.size() == 2 && code[0] == flag.letter && (code[1] == u'0' || code[1] == u'1')) {
        SetTagFlag(flag.flag, code[1] == u'1');
      }
    }
  }

  // X,A,L of {\cue(X,A,L)}; a code that does not read whole places nothing.
  void CuePlace(const QString &body) {
    const QStringList parts = body.split(u',');
    if (parts.size() != 3 || parts[1].size() != 1) {
      return;
    }
    TCuePlace cue;
    bool ok = false;
    cue.x = parts[0].toDouble(&ok);
    const int column = QStringLiteral("lcr").indexOf(parts[1]);
    if (!ok || column < 0) {
      return;
    }
    QString line = parts[2];
    bool top = false;
    if (line != u"auto") {
      const QChar last = line.isEmpty() ? QChar() : line.back();
      const bool percent = line.size() >= 2 && line[line.size() - 2] == u'%';
      cue.line = percent ? TCuePlace::TLine::Percent : TCuePlace::TLine::Number;
      if (percent) {
        cue.lineEdge = QStringLiteral("sce").indexOf(last);
        line.chop(2);
        if (cue.lineEdge < 0) {
          return;
        }
      }
      cue.lineValue = line.toDouble(&ok);
      if (!ok) {
        return;
      }
      top = percent ? cue.lineValue < 50 : cue.lineValue >= 0;
    }
    cue.set = true;
    m_result.cue = cue;
    m_result.alignment = (top ? 7 : 1) + column;
  }

  // {y:i} styles the rest of the line, {Y:i} the whole entry; values i, b, u joined by ",".
  void FrameBasedCode(QChar letter, const QString &value) {
    if (letter != u'y' && letter != u'Y') {
      return;
    }
    for (const QString &part : value.split(u',')) {
      const QString flag = part.trimmed().toLower();
      const TStyleSet style = flag == u"i"   ? kStyleItalic
                              : flag == u"b" ? kStyleBold
                              : flag == u"u" ? kStyleUnderline
                                             : 0;
      if (style == 0) {
        continue;
      }
      SetFlag(style, true);
      if (letter == u'Y' && m_honour) {
        m_result.entryStyle = static_cast<TStyleSet>(m_result.entryStyle | style);
      }
    }
  }

  // &name; or &#number; or &#xhex;: the index after the ";", or -1 when the "&" is text.
  qsizetype Entity(const QString &text, qsizetype at) {
    // An entity is short: the ";" is looked for in the next ten characters only.
    const qsizetype semicolon = QStringView(text).mid(at + 1, 10).indexOf(u';');
    if (semicolon < 0) {
      return -1;
    }
    return EntityUpTo(text, at, at + 1 + semicolon);
  }

  qsizetype EntityUpTo(const QString &text, qsizetype at, qsizetype semicolon) {
    const QString name = text.mid(at + 1, semicolon - at - 1);
    static const struct {
      const char16_t *name;
      char16_t character;
    } kNamed[] = {{u"amp", u'&'},  {u"lt", u'<'},    {u"gt", u'>'},
                  {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00A0'}};
    for (const auto &entity : kNamed) {
      if (name == QStringView(entity.name)) {
        m_text += QChar(entity.character);
        return semicolon + 1;
      }
    }
    if (name.size() >= 2 && name[0] == u'#') {
      bool ok = false;
      const bool hex = name[1] == u'x' || name[1] == u'X';
      const uint code = hex ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
      if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
        const char32_t character = code;
        m_text += QString::fromUcs4(&character, 1);
        return semicolon + 1;
      }
    }
    return -1;
  }

  TNextCloser m_nextTagEnd;
  TNextCloser m_nextBraceEnd;
  bool m_honour;
  TStyleSet m_style;
  TStyleSet m_open;
  QString m_text;
  TLineParse m_result;
};

TLineParse ParseLine(const QString &line, TMarkupMode mode, TStyleSet style, TStyleSet open) {
  if (mode == TMarkupMode::Keep) {
    TLineParse kept;
    if (!line.isEmpty()) {
      kept.line.runs.push_back({line, 0});
    }
    return kept;
  }
  return TMarkupParser(mode, style, open).Parse(line);
}

} // namespace

QString TMarkedLine::PlainText() const {
  QString text;
  for (const TMarkupRun &run : runs) {
    text += run.text;
  }
  return text;
}

TMarkedLine ParseMarkupLine(const QString &line, TMarkupMode mode) {
  return ParseLine(line, mode, 0, 0).line;
}

TMarkedEntry ParseMarkup(const QString &line1, const QString &line2, TMarkupMode mode) {
  TLineParse first = ParseLine(line1, mode, 0, 0);
  // "<i>one" and "two</i>": the second line is italic too.
  TLineParse second = ParseLine(line2, mode, first.entryStyle, first.openStyle);
  TMarkedEntry entry;
  entry.line1 = std::move(first.line);
  entry.line2 = std::move(second.line);
  entry.alignment = first.alignment != 0 ? first.alignment : second.alignment;
  entry.cue = first.cue.set ? first.cue : second.cue;
  entry.atTop = entry.alignment >= 7;
  return entry;
}

bool MarkupModeFromName(const std::string &name, TMarkupMode &mode) {
  if (name == "strip") {
    mode = TMarkupMode::Strip;
  } else if (name == "keep") {
    mode = TMarkupMode::Keep;
  } else if (name == "honour") {
    mode = TMarkupMode::Honour;
  } else {
    return false;
  }
  return true;
}
