#include "varnel/browser/widgets/assistant/answer_markdown_reader.h"

#include "varnel/browser/widgets/assistant/assistant_look.h"

#include <QFontDatabase>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <md4c.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace varnel::browser {

namespace {

using namespace answer_blocks;

// Space around paragraphs, headings and code blocks.
constexpr double kParagraphGap = 6;
constexpr double kHeadingGap = 8;
constexpr double kCodeGap = 6;
// Markdown's font steps: a level-1 heading twice the text, a level-6 one smaller than it.
constexpr int kHeadingAdjustment = 4;
// Code is set a step smaller than the text around it, as its letters are wider.
constexpr int kCodeAdjustment = -1;

QString text(const MD_CHAR* chars, MD_SIZE size) {
  return QString::fromUtf8(chars, static_cast<qsizetype>(size));
}

// An entity as the text it stands for: numeric ones by their code, named ones as HTML names them.
QString entityText(const QString& entity) {
  if (entity.startsWith(QStringLiteral("&#"))) {
    const bool hex = entity.size() > 2 && (entity.at(2) == u'x' || entity.at(2) == u'X');
    bool ok = false;
    const uint code = entity.mid(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)).toUInt(&ok, hex ? 16 : 10);
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return QString(QChar(0xFFFD));
    const char32_t c = code;
    return QString::fromUcs4(&c, 1);
  }
  const QString decoded = QTextDocumentFragment::fromHtml(entity).toPlainText();
  return decoded.isEmpty() ? entity : decoded;
}

// An attribute (a link's address) with its entities read.
QString attributeText(const MD_ATTRIBUTE& attribute) {
  QString out;
  for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
    const MD_OFFSET from = attribute.substr_offsets[i];
    const QString part = text(attribute.text + from, attribute.substr_offsets[i + 1] - from);
    switch (attribute.substr_types[i]) {
      case MD_TEXT_ENTITY:
        out += entityText(part);
        break;
      case MD_TEXT_NULLCHAR:
        out += QChar(0xFFFD);
        break;
      default:
        out += part;
    }
  }
  return out;
}

struct Span {
  MD_SPANTYPE type;
  QString href;
};

struct ListLevel {
  QTextListFormat format;
  bool tight = true;
  QTextList* list = nullptr;
  // An ordered list's next item number and the mark after it ("." or ")"); none for a bullet list.
  std::optional<unsigned> number;
  QChar delimiter;
};

struct Quote {
  double bar = 0;
  int id = 0;
};

class Reader {
 public:
  explicit Reader(QTextDocument& document) : cursor_(&document) {
    mono_ = QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
  }

  int enterBlock(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
      case MD_BLOCK_QUOTE:
        quotes_.push_back({quoteMargin_ + static_cast<double>(lists_.size()) * indentWidth(), ++quoteCount_});
        quoteMargin_ += kQuoteIndent;
        quoteOpens_ = true;
        break;
      case MD_BLOCK_UL:
        enterBulletList(*static_cast<MD_BLOCK_UL_DETAIL*>(detail));
        break;
      case MD_BLOCK_OL:
        enterNumberedList(*static_cast<MD_BLOCK_OL_DETAIL*>(detail));
        break;
      case MD_BLOCK_LI:
        enterItem(*static_cast<MD_BLOCK_LI_DETAIL*>(detail));
        break;
      case MD_BLOCK_HR:
        enterRule();
        break;
      case MD_BLOCK_H:
        enterHeading(*static_cast<MD_BLOCK_H_DETAIL*>(detail));
        break;
      case MD_BLOCK_CODE:
        enterCode(*static_cast<MD_BLOCK_CODE_DETAIL*>(detail));
        break;
      case MD_BLOCK_P:
        enterParagraph();
        break;
      case MD_BLOCK_TABLE: {
        const auto* table = static_cast<MD_BLOCK_TABLE_DETAIL*>(detail);
        startTable(static_cast<int>(table->head_row_count + table->body_row_count),
                   static_cast<int>(table->col_count));
        break;
      }
      case MD_BLOCK_TR:
        ++row_;
        column_ = -1;
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        enterCell(type == MD_BLOCK_TH, static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align);
        break;
      default:
        break;
    }
    return 0;
  }

  int leaveBlock(MD_BLOCKTYPE type) {
    switch (type) {
      case MD_BLOCK_QUOTE:
        quotes_.pop_back();
        quoteMargin_ -= kQuoteIndent;
        closeQuote();
        break;
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        lists_.pop_back();
        break;
      case MD_BLOCK_LI:
        // An empty item still shows its marker.
        if (itemWaits_) startBlock(QTextBlockFormat(), QTextCharFormat());
        leafOpen_ = false;
        break;
      case MD_BLOCK_CODE:
        if (code_->lines == 0) startCodeLine();
        markLastCodeLine();
        code_.reset();
        leafOpen_ = false;
        break;
      case MD_BLOCK_H:
      case MD_BLOCK_P:
        leafOpen_ = false;
        break;
      case MD_BLOCK_TABLE:
        leaveTable();
        break;
      default:
        break;
    }
    return 0;
  }

  int enterSpan(MD_SPANTYPE type, void* detail) {
    if (type == MD_SPAN_IMG) {
      if (image_++ == 0) imageText_ = {attributeText(static_cast<MD_SPAN_IMG_DETAIL*>(detail)->src), {}};
      return 0;
    }
    Span span{type, {}};
    if (type == MD_SPAN_A) span.href = attributeText(static_cast<MD_SPAN_A_DETAIL*>(detail)->href);
    spans_.push_back(span);
    return 0;
  }

  int leaveSpan(MD_SPANTYPE type) {
    if (type == MD_SPAN_IMG) {
      if (--image_ == 0) {
        const auto [source, description] = std::exchange(imageText_, {});
        insert(u'[' + (description.isEmpty() ? source : description) + u']');
      }
      return 0;
    }
    if (!spans_.empty()) spans_.pop_back();
    return 0;
  }

  int readText(MD_TEXTTYPE type, const MD_CHAR* chars, MD_SIZE size) {
    const QString part = text(chars, size);
    switch (type) {
      case MD_TEXT_NULLCHAR:
        add(QString(QChar(0xFFFD)));
        break;
      case MD_TEXT_BR:
        add(QString(QChar::LineSeparator));
        break;
      case MD_TEXT_SOFTBR:
        add(QStringLiteral(" "));
        break;
      case MD_TEXT_ENTITY:
        add(entityText(part));
        break;
      case MD_TEXT_CODE:
        if (code_) {
          addCode(part);
        } else {
          add(part);
        }
        break;
      default:
        add(part);
    }
    return 0;
  }

 private:
  struct Code {
    MD_CHAR fence = 0;
    QString language;
    int id = 0;
    int lines = 0;
    // The line being read has a block already.
    bool lineOpen = false;
  };

  double indentWidth() const { return cursor_.document()->indentWidth(); }

  void enterBulletList(const MD_BLOCK_UL_DETAIL& ul) {
    pushList(ul.mark == '*'   ? QTextListFormat::ListCircle
             : ul.mark == '+' ? QTextListFormat::ListSquare
                              : QTextListFormat::ListDisc,
             ul.is_tight != 0);
  }

  // Qt numbers every list from 1: an ordered list draws no numbers of its own, and each item carries
  // the number it has counting from the list's start, for the view to draw.
  void enterNumberedList(const MD_BLOCK_OL_DETAIL& ol) {
    pushList(QTextListFormat::ListStyleUndefined, ol.is_tight != 0);
    lists_.back().number = ol.start;
    lists_.back().delimiter = QChar::fromLatin1(ol.mark_delimiter);
  }

  // A tight item's text comes without a paragraph around it: the text of the item around this one, if
  // any, ends here.
  void enterItem(const MD_BLOCK_LI_DETAIL& li) {
    itemWaits_ = true;
    leafOpen_ = false;
    marker_ = !li.is_task           ? QTextBlockFormat::MarkerType::NoMarker
              : li.task_mark == ' ' ? QTextBlockFormat::MarkerType::Unchecked
                                    : QTextBlockFormat::MarkerType::Checked;
  }

  void enterRule() {
    QTextBlockFormat rule;
    rule.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth, 1);
    startBlock(rule, QTextCharFormat());
    leafOpen_ = false;
  }

  void enterHeading(const MD_BLOCK_H_DETAIL& h) {
    QTextBlockFormat block;
    block.setHeadingLevel(static_cast<int>(h.level));
    block.setTopMargin(kHeadingGap);
    block.setBottomMargin(kHeadingGap / 2);
    QTextCharFormat heading;
    heading.setFontWeight(QFont::Bold);
    heading.setProperty(QTextFormat::FontSizeAdjustment, kHeadingAdjustment - static_cast<int>(h.level));
    startBlock(block, heading);
  }

  void enterCode(const MD_BLOCK_CODE_DETAIL& code) {
    code_.emplace();
    code_->fence = code.fence_char;
    code_->language = text(code.lang.text, code.lang.size);
    code_->id = ++codeCount_;
  }

  // Paragraphs of a tight list's items sit close together.
  void enterParagraph() {
    QTextBlockFormat paragraph;
    const double gap = lists_.empty() || !lists_.back().tight ? kParagraphGap : 0;
    paragraph.setTopMargin(gap);
    paragraph.setBottomMargin(gap);
    startBlock(paragraph, QTextCharFormat());
  }

  void pushList(QTextListFormat::Style style, bool tight) {
    // A list that is the first thing in an item ("- - a"): the item keeps a line of its own.
    if (itemWaits_) startBlock(QTextBlockFormat(), QTextCharFormat());
    ListLevel level;
    level.format.setStyle(style);
    level.format.setIndent(static_cast<int>(lists_.size()) + 1);
    level.tight = tight;
    lists_.push_back(level);
  }

  // Marks a block or a table as standing inside the quotes around it.
  void markQuotes(QTextFormat& format) const {
    if (quotes_.empty()) return;
    QList<double> bars;
    QList<int> ids;
    for (const Quote& quote : quotes_) {
      bars.append(quote.bar);
      ids.append(quote.id);
    }
    format.setProperty(QTextFormat::BlockQuoteLevel, static_cast<int>(quotes_.size()));
    format.setProperty(kQuoteBars, QVariant::fromValue(bars));
    format.setProperty(kQuoteIds, QVariant::fromValue(ids));
  }

  // A quote is a block of its own, apart from the blocks around it by a paragraph's gap whatever it holds:
  // a tight list's items have none, and a quote of such items right after a list, or a list right after
  // it, would read as more items of that list, nested under its last one.
  void closeQuote() {
    // A quote that held nothing, or ends with a table, leaves no block of its own to hold the gap.
    if (std::exchange(quoteOpens_, false) || reuseBlock_) return;
    QTextBlockFormat last = cursor_.blockFormat();
    last.setBottomMargin(std::max(last.bottomMargin(), kParagraphGap));
    cursor_.setBlockFormat(last);
  }

  // A task item's box, and an ordered list item's number.
  void markItem(QTextBlockFormat& block) const {
    block.setMarker(marker_);
    const ListLevel& level = lists_.back();
    if (level.number) block.setProperty(kItemNumber, QString::number(*level.number) + level.delimiter);
  }

  // Every leaf block starts here: it stands inside the quotes and lists around it, and the first block of
  // a list item becomes that item.
  void startBlock(QTextBlockFormat block, const QTextCharFormat& base) {
    markQuotes(block);
    if (std::exchange(quoteOpens_, false)) block.setTopMargin(std::max(block.topMargin(), kParagraphGap));
    block.setLeftMargin(block.leftMargin() + quoteMargin_);
    const bool item = itemWaits_ && !lists_.empty();
    if (!item && !lists_.empty()) block.setIndent(static_cast<int>(lists_.size()));
    if (item) markItem(block);
    if (reuseBlock_) {
      cursor_.setBlockFormat(block);
      cursor_.setBlockCharFormat(base);
      reuseBlock_ = false;
    } else {
      cursor_.insertBlock(block, base);
    }
    if (item) {
      ListLevel& level = lists_.back();
      if (level.list) {
        level.list->add(cursor_.block());
      } else {
        level.list = cursor_.createList(level.format);
      }
      if (level.number) ++*level.number;
      itemWaits_ = false;
    }
    base_ = base;
    leafOpen_ = true;
  }

  void startCodeLine() {
    QTextBlockFormat line;
    line.setProperty(QTextFormat::BlockCodeLanguage, code_->language);
    if (code_->fence) line.setProperty(QTextFormat::BlockCodeFence, QString(QChar::fromLatin1(code_->fence)));
    line.setProperty(kCodeId, code_->id);
    line.setLeftMargin(kCodePadding);
    line.setRightMargin(kCodePadding);
    if (code_->lines == 0) {
      // Margins between blocks overlap: a code block right after another keeps the gap between their
      // grounds, which reach past their lines by their padding.
      const bool afterCode = !reuseBlock_ && cursor_.blockFormat().hasProperty(kCodeId);
      line.setTopMargin(kCodeGap + kCodePadding + (afterCode ? kCodePadding : 0));
    }
    QTextCharFormat mono;
    mono.setFontFamilies(mono_);
    mono.setFontFixedPitch(true);
    mono.setProperty(QTextFormat::FontSizeAdjustment, kCodeAdjustment);
    startBlock(line, mono);
    ++code_->lines;
    code_->lineOpen = true;
  }

  void markLastCodeLine() {
    QTextBlockFormat last = cursor_.blockFormat();
    last.setBottomMargin(kCodeGap + kCodePadding);
    cursor_.setBlockFormat(last);
  }

  // A code block's text comes with its line ends: each line is a block of its own, an empty one too,
  // started once its first character or its end arrives.
  void addCode(const QString& part) {
    const QStringList pieces = part.split(u'\n');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0) {
        if (!code_->lineOpen) startCodeLine();
        code_->lineOpen = false;
      }
      if (pieces.at(i).isEmpty()) continue;
      if (!code_->lineOpen) startCodeLine();
      cursor_.insertText(pieces.at(i), base_);
    }
  }

  void add(const QString& part) {
    if (image_ > 0) {
      imageText_.second += part;
      return;
    }
    insert(part);
  }

  // A tight list item's text comes without a paragraph around it: its block opens here, before the text's
  // format is worked out, so that the item's text takes the item's format and not the block's before it.
  void insert(const QString& part) {
    if (!leafOpen_ && !table_) startBlock(QTextBlockFormat(), QTextCharFormat());
    cursor_.insertText(part, format());
  }

  QTextCharFormat format() const {
    QTextCharFormat format = base_;
    for (const Span& span : spans_) {
      switch (span.type) {
        case MD_SPAN_EM:
          format.setFontItalic(true);
          break;
        case MD_SPAN_STRONG:
          format.setFontWeight(QFont::Bold);
          break;
        case MD_SPAN_DEL:
          format.setFontStrikeOut(true);
          break;
        case MD_SPAN_CODE:
          format.setFontFamilies(mono_);
          format.setFontFixedPitch(true);
          format.setProperty(QTextFormat::FontSizeAdjustment, kCodeAdjustment);
          break;
        case MD_SPAN_A:
          format.setAnchor(true);
          format.setAnchorHref(span.href);
          format.setForeground(assistant_look::kAccent);
          format.setFontUnderline(true);
          break;
        default:
          break;
      }
    }
    return format;
  }

  void startTable(int rows, int columns) {
    quoteOpens_ = false;
    QTextTableFormat format;
    format.setBorderCollapse(true);
    // A table stands where the text of the quotes and lists around it does, beside their bars.
    markQuotes(format);
    format.setLeftMargin(quoteMargin_ + static_cast<double>(lists_.size()) * indentWidth());
    table_ = cursor_.insertTable(std::max(1, rows), std::max(1, columns), format);
    row_ = -1;
  }

  void enterCell(bool head, MD_ALIGN align) {
    ++column_;
    const QTextTableCell cell = table_->cellAt(row_, column_);
    if (!cell.isValid()) return;
    cursor_ = cell.firstCursorPosition();
    QTextBlockFormat block = cursor_.blockFormat();
    block.setAlignment(align == MD_ALIGN_CENTER  ? Qt::AlignHCenter
                       : align == MD_ALIGN_RIGHT ? Qt::AlignRight
                                                 : Qt::AlignLeft);
    cursor_.setBlockFormat(block);
    base_ = QTextCharFormat();
    if (head) base_.setFontWeight(QFont::Bold);
    leafOpen_ = true;
  }

  // What follows a table starts in the block the table leaves after it.
  void leaveTable() {
    cursor_ = table_->lastCursorPosition();
    cursor_.movePosition(QTextCursor::NextBlock);
    table_ = nullptr;
    reuseBlock_ = true;
    leafOpen_ = false;
  }

  QTextCursor cursor_;
  QStringList mono_;
  // The document's first block, and the one after a table, wait for the next leaf.
  bool reuseBlock_ = true;
  bool leafOpen_ = false;
  QTextCharFormat base_;
  std::vector<ListLevel> lists_;
  bool itemWaits_ = false;
  QTextBlockFormat::MarkerType marker_ = QTextBlockFormat::MarkerType::NoMarker;
  std::vector<Quote> quotes_;
  // A quote was entered and its first block has not started yet.
  bool quoteOpens_ = false;
  double quoteMargin_ = 0;
  int quoteCount_ = 0;
  std::optional<Code> code_;
  int codeCount_ = 0;
  std::vector<Span> spans_;
  // Inside an image its text is its description.
  int image_ = 0;
  std::pair<QString, QString> imageText_;
  QTextTable* table_ = nullptr;
  int row_ = -1;
  int column_ = -1;
};

// Qt lays a document's first block out without its top margin and its last without its bottom margin: a
// code block there keeps them, as its ground reaches past its lines, in the answer's pieces too.
void keepCodeMargins(QTextDocument& document) {
  QTextFrameFormat root = document.rootFrame()->frameFormat();
  const QTextBlockFormat first = document.firstBlock().blockFormat();
  const QTextBlockFormat last = document.lastBlock().blockFormat();
  if (first.hasProperty(kCodeId)) root.setTopMargin(first.topMargin());
  if (last.hasProperty(kCodeId)) root.setBottomMargin(last.bottomMargin());
  document.rootFrame()->setFrameFormat(root);
}

}  // namespace

void readAnswerMarkdown(QTextDocument& document, const QString& markdown) {
  document.clear();
  Reader reader(document);
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_DIALECT_GITHUB | MD_FLAG_NOHTML;
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* reader) {
    return static_cast<Reader*>(reader)->enterBlock(type, detail);
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void*, void* reader) {
    return static_cast<Reader*>(reader)->leaveBlock(type);
  };
  parser.enter_span = [](MD_SPANTYPE type, void* detail, void* reader) {
    return static_cast<Reader*>(reader)->enterSpan(type, detail);
  };
  parser.leave_span = [](MD_SPANTYPE type, void*, void* reader) {
    return static_cast<Reader*>(reader)->leaveSpan(type);
  };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* chars, MD_SIZE size, void* reader) {
    return static_cast<Reader*>(reader)->readText(type, chars, size);
  };
  const QByteArray utf8 = markdown.toUtf8();
  QTextCursor batch(&document);
  batch.beginEditBlock();
  md_parse(utf8.constData(), static_cast<MD_SIZE>(utf8.size()), &parser, &reader);
  keepCodeMargins(document);
  batch.endEditBlock();
}

}  // namespace varnel::browser
