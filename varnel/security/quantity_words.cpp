#include "varnel/security/quantity_words.h"

#include "varnel/security/number_words.h"

#include <QStringList>

#include <unicode/dtfmtsym.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/ucurr.h>
#include <unicode/uenum.h>

#include <memory>
#include <vector>

namespace varnel::security {

namespace {

// What a number is, said before it, in the languages the question check knows, Hindi and Hinglish: a
// room, a floor, a flight, an order, a year, a date and a time, apart by spaces. The months come from ICU.
constexpr const char16_t* kLabels[] = {
    // English, German, Swedish, Norwegian, Danish, Finnish
    u"room floor flight order year date time",
    u"zimmer stock stockwerk etage flug bestellung auftrag jahr datum zeit uhrzeit",
    u"rum våning flyg beställning år tid klockan rom etasje fly flyvning bestilling ordre dato",
    u"klokken værelse huone kerros lento tilaus vuosi päivämäärä päiväys aika klo",
    // Czech, Hungarian, Polish, Romanian
    u"pokoj patro let objednávka rok čas szoba emelet járat rendelés év dátum idő pokój piętro lot",
    u"zamówienie godzina cameră etaj zbor comandă anul ora",
    // French, Spanish, Portuguese, Italian, Dutch
    u"chambre étage vol commande année heure habitación piso planta vuelo pedido",
    u"orden año fecha hora quarto andar voo encomenda ano data",
    u"camera stanza piano volo ordine anno orario kamer verdieping vlucht bestelling",
    u"jaar tijd",
    // Turkish, Indonesian, Vietnamese, Swahili
    u"oda kat uçuş sipariş yıl tarih saat kamar lantai penerbangan pesanan tahun tanggal jam",
    u"pukul waktu phòng tầng chuyến bay đơn hàng năm ngày giờ chumba ghorofa ndege agizo mwaka",
    u"tarehe saa",
    // Russian, Greek, Arabic, Hebrew
    u"комната этаж рейс заказ год дата время δωμάτιο όροφος πτήση παραγγελία",
    u"έτος ημερομηνία ώρα غرفة طابق الطابق رحلة طلب سنة عام تاريخ الساعة ساعة وقت חדר",
    u"קומה טיסה הזמנה שנה תאריך שעה",
    // Hindi and Hinglish
    u"कमरा कमरे मंज़िल मंजिल फ्लोर उड़ान फ्लाइट ऑर्डर वर्ष साल तारीख़ तारीख दिनांक समय",
    u"kamra kamre manzil saal tareekh tarikh samay",
    // Chinese, Japanese, Korean, Thai
    u"房间 房間 房 楼层 航班 订单 訂單 日期 时间 時間 部屋 注文 日付 時刻 방 객실 층",
    u"항공편 주문 날짜 시간 ห้อง ชั้น เที่ยวบิน คำสั่งซื้อ ปี วันที่ เวลา",
};

// A phone, said before its number: it names only a number shaped like a phone's, as a code texted to
// that phone is written beside its name too ("Got it on my phone: 482913").
constexpr const char16_t* kPhoneLabels[] = {
    u"phone mobile cell tel telephone telefon handy mobil tlf puhelin puh komórka téléphone tél portable",
    u"teléfono móvil celular telefone telemóvel telefono cellulare telefoon mobiel telepon telp thoại simu",
    u"телефон тел τηλέφωνο τηλ κινητό هاتف جوال טלפון נייד फ़ोन फोन मोबाइल",
    u"电话 電話 手机 手機 携帯 전화 휴대폰 โทรศัพท์ โทร เบอร์",
};

// What stands between a label and its number: "Room no. 1205", "Flight number BA2490", "कमरा नंबर 12".
constexpr const char16_t* kJoiners[] = {
    u"no nr nro number num nummer numero número numer numara nomor số namba номер αριθμός αρ رقم नंबर",
    u"नम्बर संख्या 号 番号 번호 מספר หมายเลข เลขที่ număr numărul",
};

// What a number counts in a booking, said after it or, in Swahili and in a form's words, before it:
// adults, children, people, guests and nights; and what Chinese, Japanese and Korean write right after a
// year's, a room's, a floor's or a flight's number ("2024年", "1205号室", "3층", "NH123便").
constexpr const char16_t* kCounts[] = {
    // English, German, Swedish, Norwegian, Danish, Finnish
    u"adult adults child children kid kids people person persons pax guest guests night nights",
    u"erwachsene erwachsener kinder kind personen gäste gast nächte nacht vuxna vuxen barn personer",
    u"gäster nätter natt voksne voksen gjester netter børn gæster nætter nat aikuista aikuiset aikuinen",
    u"lasta lapset henkeä henkilöä henkilöt vierasta yötä",
    // Czech, Hungarian, Polish, Romanian
    u"dospělí dospělých dospělé děti dětí osob osoby hostů hosté nocí noci felnőtt gyerek gyermek fő",
    u"személy vendég éjszaka dorosłych dorośli dzieci osób gości nocy noce adulți copii persoane oaspeți",
    u"nopți",
    // French, Spanish, Portuguese, Italian, Dutch
    u"adulte adultes enfant enfants personne personnes invités nuit nuits adulto adultos niño niños",
    u"persona personas huéspedes invitados noche noches crianças pessoas hóspedes noites adulti bambini",
    u"persone ospiti notti volwassenen kinderen gasten nachten",
    // Turkish, Indonesian, Vietnamese, Swahili
    u"yetişkin çocuk kişi misafir gece dewasa anak orang tamu malam người lớn trẻ khách đêm watu wazima",
    u"watoto wageni usiku",
    // Russian, Greek, Arabic, Hebrew
    u"взрослых взрослые взрослый детей дети ребенка человек чел гостей гостя ночей ночи ночь ενήλικες",
    u"ενήλικοι παιδιά άτομα άτομο επισκέπτες νύχτες بالغين بالغ أطفال أشخاص شخص ضيوف ليالي ليلة מבוגרים",
    u"ילדים אנשים אורחים לילות",
    // Hindi and Hinglish
    u"वयस्क बच्चे लोग व्यक्ति मेहमान रात रातें बजे log bachche bacche raat raatein mehmaan baje",
    // Chinese, Japanese, Korean, Thai
    u"成人 大人 儿童 孩子 人 位 晚 夜 子供 子ども 名 泊 様 号室 室 号 号房 楼 层 樓 層 階 便 年 月 日 时 時 "
    u"点 點",
    u"성인 어른 아이 어린이 명 사람 박 인 호 호실 편 시 년 월 일 ผู้ใหญ่ เด็ก คน ท่าน คืน",
};

// Currencies as Hindi and Hinglish write them, which ICU names otherwise ("भारतीय रुपया").
constexpr const char16_t* kRupees = u"रुपये रुपए रुपया रु rupaye rupay rupaiya rupees rupee rs";

// The unit kinds people give a number in when they answer: lengths, weights, volumes, areas, data,
// durations, temperatures, speeds, energy and power.
constexpr const char* kUnitTypes[] = {"length",   "mass",        "volume", "area",   "digital",
                                      "duration", "temperature", "speed",  "energy", "power"};

QString icuText(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString icuText(const UChar* text, int32_t length) {
  return QString(reinterpret_cast<const QChar*>(text), length);
}

// The words of a name, without the digits and signs of the number it was written with.
QStringList nameWords(const QString& name) {
  QStringList words;
  QString word;
  for (const QChar c : name) {
    if (c.isLetter() || c.isMark() || c == u'\u00B0' || c == u'/' || c == u'%' || c == u'\u00B2' ||
        c == u'\u00B3') {
      word += c;
    } else if (!word.isEmpty()) {
      words.append(word);
      word.clear();
    }
  }
  if (!word.isEmpty()) words.append(word);
  return words;
}

// A unit's short form that is also an everyday word or a word's part ("in" for an inch, "ha", "st",
// "mi", the Russian "в" for a volt, the Hindi "से" for a second): one or two letters none of which is a
// capital. The metric ones people write ("kg", "km", "ml", "cm") are made of a metric prefix and a base
// unit's letter.
bool isAmbiguousShortForm(const QString& form) {
  if (form.size() > 2) return false;
  for (const QChar c : form) {
    if ((!c.isLetter() && !c.isMark()) || c.isUpper()) return false;
  }
  static const QString prefixes = QStringLiteral("kcmdµ");
  static const QString bases = QStringLiteral("glms");
  return !(form.size() == 2 && prefixes.contains(form.at(0)) && bases.contains(form.at(1)));
}

// The fewest letters an ICU name must have to count: short names of other languages are everyday words
// in English or Hinglish too (the Polish "mila" for a mile is Hinglish for "got", the Romanian "mai" for May
// is Hinglish for "I").
qsizetype shortestName(const char* locale) { return qstrcmp(locale, "en") == 0 ? 3 : 5; }

// The words of a unit's or a currency's name that name it: its last ("square meters", "Indian rupees"), and
// its first where that is no capitalised word of a place ("доллар США", "dola za Marekani", but not "New"
// of "New Taiwan dollars"), each long enough.
QStringList namingWords(const QString& name, const char* locale) {
  const QStringList words = nameWords(name);
  QStringList naming;
  if (words.isEmpty()) return naming;
  if (words.last().size() >= shortestName(locale)) naming.append(words.last());
  const QString& first = words.first();
  if (words.size() > 1 && first.size() >= shortestName(locale) && !first.at(0).isUpper())
    naming.append(first);
  return naming;
}

// A word as it is looked up: in one case, its accents kept. Hand-written words are also kept without their
// accents, as people type them ("habitacion", "telefono"); ICU's many short names are not, so that "mỹ" of a
// currency's name never stands for the English "my".
QString key(const QString& word) { return word.normalized(QString::NormalizationForm_C).toCaseFolded(); }

void addWritten(QSet<QString>& set, const QString& word) {
  set.insert(key(word));
  set.insert(NumberWords::folded(word));
}

// The words of a table above.
template <std::size_t N>
QStringList tableWords(const char16_t* const (&lines)[N]) {
  QStringList words;
  for (const char16_t* line : lines) words.append(QString::fromUtf16(line).split(u' ', Qt::SkipEmptyParts));
  return words;
}

}  // namespace

const QuantityWords& QuantityWords::instance() {
  static const QuantityWords words;
  return words;
}

QuantityWords::QuantityWords() {
  for (const QString& word : tableWords(kLabels)) addWritten(labels_, word);
  for (const QString& word : tableWords(kPhoneLabels)) addWritten(phoneLabels_, word);
  for (const QString& word : tableWords(kJoiners)) addWritten(joiners_, word);
  for (const QString& word : tableWords(kCounts)) {
    addWritten(measures_, word);
    addWritten(labels_, word);
  }
  for (const QString& rupees : QString::fromUtf16(kRupees).split(u' ')) {
    addWritten(measures_, rupees);
    for (const QString& written : {rupees, rupees.left(1).toUpper() + rupees.mid(1), rupees.toUpper()})
      currencies_.insert(written);
  }
  addUnits();
  addCurrencies();
  addMonths();
}

// Each unit as ICU writes it after a number in each language, in full ("kilograms", "Kilogramm",
// "килограммов") and short ("kg", "km/h", "°C"), of one, two and five for the plural forms.
void QuantityWords::addUnits() {
  UErrorCode status = U_ZERO_ERROR;
  const int32_t count = icu::MeasureUnit::getAvailable(nullptr, 0, status);
  std::vector<icu::MeasureUnit> all(static_cast<std::size_t>(count));
  status = U_ZERO_ERROR;
  icu::MeasureUnit::getAvailable(all.data(), count, status);
  if (U_FAILURE(status)) return;
  std::vector<icu::MeasureUnit> units;
  for (const icu::MeasureUnit& unit : all) {
    for (const char* type : kUnitTypes) {
      if (qstrcmp(unit.getType(), type) == 0) units.push_back(unit);
    }
  }
  const auto add = [this, &units](const char* locale, UMeasureFormatWidth width,
                                  std::initializer_list<double> values) {
    UErrorCode made = U_ZERO_ERROR;
    const icu::MeasureFormat format{icu::Locale(locale), width, made};
    if (U_FAILURE(made)) return;
    for (const icu::MeasureUnit& unit : units) {
      for (const double value : values) {
        UErrorCode formatted = U_ZERO_ERROR;
        const icu::Measure measure(icu::Formattable(value), unit.clone(), formatted);
        icu::UnicodeString text;
        icu::FieldPosition position;
        format.formatMeasures(&measure, 1, text, position, formatted);
        if (U_FAILURE(formatted)) continue;
        if (width == UMEASFMT_WIDTH_WIDE) {
          for (const QString& word : namingWords(icuText(text), locale)) measures_.insert(key(word));
          continue;
        }
        const QStringList words = nameWords(icuText(text));
        for (const QString& word : words) {
          if (!isAmbiguousShortForm(word)) shortUnits_.insert(word);
        }
      }
    }
  };
  for (const char* locale : NumberWords::locales()) {
    add(locale, UMEASFMT_WIDTH_WIDE, {1, 2, 5});
    add(locale, UMEASFMT_WIDTH_SHORT, {5});
  }
}

// Each currency in use: its code ("EUR"), its signs in each language ("€", "₹", "zł", "kr"), and its name's
// words, singular and plural ("euro", "euros", "rupees", "рублей").
void QuantityWords::addCurrencies() {
  UErrorCode status = U_ZERO_ERROR;
  UEnumeration* codes = ucurr_openISOCurrencies(UCURR_COMMON | UCURR_NON_DEPRECATED, &status);
  if (U_FAILURE(status)) return;
  const std::unique_ptr<UEnumeration, void (*)(UEnumeration*)> closing(codes, uenum_close);
  int32_t length = 0;
  while (const UChar* code = uenum_unext(codes, &length, &status)) {
    if (U_FAILURE(status)) break;
    const std::u16string iso(code, static_cast<std::size_t>(length));
    currencies_.insert(QString::fromStdU16String(iso));
    for (const char* locale : NumberWords::locales()) {
      for (const UCurrNameStyle style : {UCURR_SYMBOL_NAME, UCURR_NARROW_SYMBOL_NAME}) {
        UBool isChoice = false;
        int32_t size = 0;
        UErrorCode named = U_ZERO_ERROR;
        const UChar* sign = ucurr_getName(iso.c_str(), locale, style, &isChoice, &size, &named);
        if (U_SUCCESS(named) && sign) currencies_.insert(icuText(sign, size));
      }
      QStringList names;
      UBool isChoice = false;
      int32_t size = 0;
      UErrorCode named = U_ZERO_ERROR;
      const UChar* name = ucurr_getName(iso.c_str(), locale, UCURR_LONG_NAME, &isChoice, &size, &named);
      if (U_SUCCESS(named) && name) names.append(icuText(name, size));
      for (const char* plural : {"one", "few", "many", "other"}) {
        named = U_ZERO_ERROR;
        const UChar* form = ucurr_getPluralName(iso.c_str(), locale, &isChoice, plural, &size, &named);
        if (U_SUCCESS(named) && form) names.append(icuText(form, size));
      }
      for (const QString& full : names) {
        for (const QString& word : namingWords(full, locale)) measures_.insert(key(word));
      }
    }
  }
}

// The months' names in full in each language, which say a year is one: "May 2024", "März 2024". The
// abbreviations are everyday words elsewhere ("set", "pro", "mar").
void QuantityWords::addMonths() {
  for (const char* locale : NumberWords::locales()) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(icu::Locale(locale), status);
    if (U_FAILURE(status)) continue;
    for (const auto context : {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
      int32_t count = 0;
      const icu::UnicodeString* months = symbols.getMonths(count, context, icu::DateFormatSymbols::WIDE);
      for (int32_t i = 0; i < count; ++i) {
        for (const QString& word : nameWords(icuText(months[i]))) {
          if (word.size() >= shortestName(locale)) labels_.insert(key(word));
        }
      }
    }
  }
}

namespace {

// Whether the word, or the word without an ending of up to three letters once it has four, is in the
// set.
bool containsWithEnding(const QSet<QString>& set, const QString& word) {
  const QString folded = key(word);
  if (set.contains(folded)) return true;
  for (qsizetype ending = 1; ending <= 3 && folded.size() - ending >= 4; ++ending) {
    if (set.contains(folded.chopped(ending))) return true;
  }
  return false;
}

}  // namespace

bool QuantityWords::labels(const QString& word) const { return containsWithEnding(labels_, word); }

bool QuantityWords::labelsPhone(const QString& word) const { return containsWithEnding(phoneLabels_, word); }

bool QuantityWords::joinsLabel(const QString& word) const {
  return joiners_.contains(NumberWords::folded(word));
}

bool QuantityWords::measures(const QString& word) const {
  return measures_.contains(key(word)) || shortUnits_.contains(word) || isCurrency(word);
}

bool QuantityWords::isCurrency(const QString& word) const { return currencies_.contains(word); }

}  // namespace varnel::security
