#include "event_wait.h"
#include "fake_http_server.h"
#include "fake_olvek_cloud.h"
#include "panel_fixture.h"

#include "foundation/async/spawn.h"
#include "varnel/app/privacy_settings_notifier.h"
#include "varnel/browser/widgets/assistant/assistant_composer.h"
#include "varnel/browser/widgets/assistant/attachment_chip.h"
#include "varnel/browser/widgets/page_kit/painted_icon.h"
#include "varnel/services/olvek_cloud_origin.h"
#include "varnel_design/kit/message_bar.h"
#include "varnel_platform/fake_known_folders.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>

namespace {

using namespace varnel;
using namespace varnel::browser;

class AttachmentTest : public test::PanelTest {
 protected:
  void makePickingPanel() {
    makePanel({.pickFile = [this](QWidget*) -> QCoro::Task<std::optional<QString>> { co_return picked; }});
  }

  QString writeFile(const QString& name, qint64 size, const QByteArray& start = {}) {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(start);
    // Sparse: the size is set without writing the bytes.
    EXPECT_TRUE(file.resize(size));
    return file.fileName();
  }

  // Runs the attach flow, allowing the consent sheet when it asks.
  void attach(const QString& file) {
    picked = file;
    bool done = false;
    foundation::spawn(
        [](AIPanelV2* panel, bool* done) -> QCoro::Task<void> {
          co_await panel->pickFile();
          *done = true;
        }(panel.get(), &done),
        QStringLiteral("attaching in a test"));
    const bool finished = QTest::qWaitFor(
        [&] {
          if (auto* allow = find<QAbstractButton>("ai-consent-allow"); allow && allow->isVisible())
            allow->click();
          return done;
        },
        test::kEventWaitMs);
    ASSERT_TRUE(finished);
  }

  // The consent sheet shows over the panel's window; allowing it lets the document go on.
  void allowConsent() const {
    auto* allow = panel->window()->findChild<QAbstractButton*>(QStringLiteral("ai-consent-allow"));
    if (allow && allow->isVisible()) allow->click();
  }

  QString notice() const {
    auto* bar = panel->window()->findChild<design::MessageBar*>();
    return bar ? bar->queue().current().value_or(QString()) : QString();
  }

  QString picked;
};

TEST_F(AttachmentTest, SizeNameAndTypeDecideWhatIsAttached) {
  test::FakeOlvekCloud cloud;
  services::OlvekCloudOriginOverride origin(cloud.origin());
  makePickingPanel();
  const QString refused =
      QStringLiteral("Choose a document under 20 MB without credentials or sensitive verification details.");
  const struct {
    QString name;
    qint64 size;
    QByteArray start;
    bool attached;
    QString content;
  } cases[] = {
      {QStringLiteral("limit.txt"), AIPanelV2::kMaxDocumentBytes, "plain", true, QString()},
      {QStringLiteral("over.txt"), AIPanelV2::kMaxDocumentBytes + 1, "plain", false, QString()},
      {QStringLiteral("api_key.txt"), 10, "0123456789", false, QString()},
      {QStringLiteral("data.json"), 10, "{\"a\": \"b\"}", true, QStringLiteral("{\"a\": \"b\"}")},
      {QStringLiteral("broken.docx"), 4, "\xff\xfe\x00\x01", true,
       QStringLiteral("[Attached document: broken.docx]")},
      {QStringLiteral("SCAN.PDF"), 20, "%PDF-1.4 scanned pg", true, QStringLiteral("recognised text")},
  };
  for (const auto& c : cases) {
    const auto before = panel->attachments().size();
    attach(writeFile(c.name, c.size, c.start));
    const bool added = panel->attachments().size() == before + 1;
    EXPECT_EQ(added, c.attached) << c.name.toStdString() << " " << notice().toStdString();
    EXPECT_FALSE(panel->processingFile());
    if (added && !c.content.isEmpty()) {
      EXPECT_EQ(panel->attachments().last().content, c.content) << c.name.toStdString();
    }
    if (!c.attached) {
      EXPECT_EQ(notice(), refused) << c.name.toStdString();
    }
  }
  ASSERT_EQ(cloud.requestsTo(test::FakeOlvekCloud::kOcrPath).size(), 1) << "only the PDF went to the cloud";
  EXPECT_EQ(panel->attachments().first().size, AIPanelV2::kMaxDocumentBytes);

  panel->sendMessage();
  ASSERT_EQ(asks, QStringList{QStringLiteral("Analyze the attached document")});
  EXPECT_EQ(askedAttachments.first(), 4);
  EXPECT_TRUE(panel->attachments().isEmpty());
}

TEST_F(AttachmentTest, ANewConversationCancelsAnUploadQuietly) {
  test::FakeHttpServer slow;
  test::FakeReply stalled = test::FakeReply::json(R"({"text":"late"})");
  stalled.headDelay = std::chrono::seconds(20);
  slow.route("POST", test::FakeOlvekCloud::kOcrPath, stalled);
  services::OlvekCloudOriginOverride origin(slow.url(QString()));
  makePickingPanel();
  picked = writeFile(QStringLiteral("photo.png"), 64, "\x89PNG");
  bool done = false;
  foundation::spawn(
      [](AIPanelV2* panel, bool* done) -> QCoro::Task<void> {
        co_await panel->pickFile();
        *done = true;
      }(panel.get(), &done),
      QStringLiteral("attaching in a test"));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (auto* allow = find<QAbstractButton>("ai-consent-allow"); allow && allow->isVisible())
          allow->click();
        return !slow.requests().isEmpty();
      },
      test::kEventWaitMs));
  EXPECT_TRUE(panel->processingFile());
  panel->newConversation();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, test::kEventWaitMs));
  EXPECT_TRUE(panel->attachments().isEmpty());
  EXPECT_FALSE(panel->processingFile());
  EXPECT_TRUE(notice().isEmpty());
}

TEST_F(AttachmentTest, CloudAiSwitchedOffRefusesBeforePicking) {
  makePickingPanel();
  auto privacy = container.read(app::privacySettingsProvider);
  test::runTask(privacy->ready());
  test::runTask(privacy->update(PrivacySettingsChanges{.cloudAiEnabled = false}));
  picked = writeFile(QStringLiteral("a.txt"), 3, "abc");
  test::runTask(panel->pickFile());
  EXPECT_EQ(notice(), QStringLiteral("Enable AI in Settings to attach a document."));
  EXPECT_TRUE(panel->attachments().isEmpty());
}

// Started from a terminal, the desktop's picker opened in whatever folder that was.
TEST_F(AttachmentTest, ThePickerOpensInTheUsersDocuments) {
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("Documents"))));
  platform::FakeKnownFolders folders(path(QStringLiteral("Downloads")), path(QStringLiteral("Documents")));
  const platform::KnownFoldersOverride useFolders(folders);
  makePanel();
  bool done = false;
  foundation::spawn(
      [](AIPanelV2* panel, bool* done) -> QCoro::Task<void> {
        co_await panel->pickFile();
        *done = true;
      }(panel.get(), &done),
      QStringLiteral("picking in a test"));
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (dialog = panel->findChild<QFileDialog*>()) != nullptr && dialog->isVisible(); },
      test::kEventWaitMs));
  EXPECT_EQ(dialog->directory().absolutePath(), path(QStringLiteral("Documents")));
  dialog->reject();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, test::kEventWaitMs));
  EXPECT_TRUE(panel->attachments().isEmpty());
}

TEST_F(AttachmentTest, ChipsSitSideBySideWithTheirIconAndRemoveTheirOwnDocument) {
  makePickingPanel();
  attach(writeFile(QStringLiteral("first.txt"), 5, "first"));
  attach(writeFile(QStringLiteral("second.md"), 6, "second"));
  ASSERT_EQ(panel->attachments().size(), 2);
  QTest::qWait(0);
  QList<AttachmentChip*> chips;
  for (auto* chip : panel->findChildren<AttachmentChip*>())
    if (chip->isVisible()) chips.append(chip);
  ASSERT_EQ(chips.size(), 2);
  for (auto* chip : chips) EXPECT_NE(chip->findChild<PaintedIcon*>(), nullptr) << "a document icon";
  EXPECT_EQ(chips.at(0)->y(), chips.at(1)->y()) << "two short names share a line";
  EXPECT_NE(chips.at(0)->x(), chips.at(1)->x());
  const auto* firstName = chips.at(0)->findChild<QLabel*>(QStringLiteral("assistant-attachment-name"));
  ASSERT_NE(firstName, nullptr);
  EXPECT_EQ(firstName->text(), QStringLiteral("first.txt"));
  auto* remove = chips.at(0)->findChild<QWidget*>(QStringLiteral("assistant-attachment-remove"));
  ASSERT_NE(remove, nullptr);
  QTest::mouseClick(remove, Qt::LeftButton);
  ASSERT_EQ(panel->attachments().size(), 1);
  EXPECT_EQ(panel->attachments().first().name, QStringLiteral("second.md"));
}

}  // namespace
