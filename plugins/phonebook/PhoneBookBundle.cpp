// A phonebook plug-in that draws the Phonebook tab's contacts itself: it lists the merged list of
// every store the program reports ("phonebookReadFinshed", "addContactResult") and posts the
// program's requests (add, edit, delete, search, the field checks). It reaches the program only
// through the application's notification bridge, by name. It is built for the tests, not put
// into the bundle, so the program's own page keeps the tab.
#include "../call/CallBridge.h"
#include "PlugInInterface.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Lists contacts, edits and deletes them, and searches, only by posting named requests on the
// bridge and redrawing from the lists the program sends back. No typed host interface is involved.
class PhoneBookBundle : public QObject, public QELPlugInInterface {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QELPlugInInterface_iid)
  Q_INTERFACES(QELPlugInInterface)
public:
  // Registers every observer before any view exists. Each list notification replaces the shown
  // contacts as a whole. The result is whether the bridge reached the program.
  bool initWithParam(const QVariantMap &) override {
    bridge_ = new CallBridge(this);
    // Makes one observer per notification name. The list sits under a key equal to that name. The
    // key is a string literal, so capturing the bare pointer outlives the observer.
    const auto showList = [this](const char *key) {
      return [this, key](const QVariantMap &info) { show(info.value(QLatin1String(key)).toList()); };
    };
    bridge_->observe(QStringLiteral("phonebookReadFinshed"), showList("phonebookReadFinshed"));
    bridge_->observe(QStringLiteral("addContactResult"), showList("addContactResult"));
    bridge_->observe(QStringLiteral("searchUserInUSIM"), showList("searchUserInUSIM"));
    // The program's formatted form of a checked name comes back here and replaces the field's
    // text. `name_` is null until the view is built, and then the reply is dropped.
    bridge_->observe(QStringLiteral("formatUserName"), [this](const QVariantMap &info) {
      if (name_)
        name_->setText(info.value(QStringLiteral("formatUserName")).toString());
    });
    bridge_->observe(QStringLiteral("formatMobilePhone"), [this](const QVariantMap &info) {
      if (number_)
        number_->setText(info.value(QStringLiteral("formatMobilePhone")).toString());
    });
    // With the device gone, its stores are gone too, so the list empties.
    bridge_->observe(QStringLiteral("deviceRemovedInfo"), [this](const QVariantMap &) { show({}); });
    return bridge_->isConnected();
  }

  // The view and its controls are built on the first call only. Every later call returns the same
  // widget.
  QWidget *bundleView() override {
    if (view_)
      return view_;
    view_ = new QWidget;
    view_->setObjectName(QStringLiteral("PhoneBookBundleView"));
    list_ = new QListWidget(view_);
    list_->setObjectName(QStringLiteral("PhoneBookBundleList"));
    search_ = new QLineEdit(view_);
    search_->setObjectName(QStringLiteral("PhoneBookBundleSearch"));
    name_ = new QLineEdit(view_);
    name_->setObjectName(QStringLiteral("PhoneBookBundleName"));
    number_ = new QLineEdit(view_);
    number_->setObjectName(QStringLiteral("PhoneBookBundleNumber"));
    auto *add = new QPushButton(QStringLiteral("Add"), view_);
    add->setObjectName(QStringLiteral("PhoneBookBundleAdd"));
    auto *edit = new QPushButton(QStringLiteral("Edit"), view_);
    edit->setObjectName(QStringLiteral("PhoneBookBundleEdit"));
    auto *remove = new QPushButton(QStringLiteral("Delete"), view_);
    remove->setObjectName(QStringLiteral("PhoneBookBundleDelete"));
    auto *fields = new QHBoxLayout;
    fields->addWidget(name_);
    fields->addWidget(number_);
    fields->addWidget(add);
    fields->addWidget(edit);
    fields->addWidget(remove);
    auto *layout = new QVBoxLayout(view_);
    layout->addWidget(search_);
    layout->addWidget(list_, 1);
    layout->addLayout(fields);
    // Return in the search field posts the query. The matches come back as "searchUserInUSIM" and
    // replace the list.
    connect(search_, &QLineEdit::returnPressed, this, [this] { post("SearchItemInUSIMList", search_->text()); });
    // `editingFinished` fires on Return or on leaving the field. The program's check answers
    // through "formatUserName" or "formatMobilePhone".
    connect(name_, &QLineEdit::editingFinished, this, [this] { post("checkInputUserName", name_->text()); });
    connect(number_, &QLineEdit::editingFinished, this, [this] { post("checkInputMobilePhone", number_->text()); });
    connect(add, &QPushButton::clicked, this, [this] {
      post("AddNewUserItem",
           QVariantMap{{QStringLiteral("username"), name_->text()}, {QStringLiteral("mobilephone"), number_->text()}});
    });
    // The chosen row takes the name and number in the fields.
    connect(edit, &QPushButton::clicked, this, [this] {
      // `currentRow()` is -1 with nothing chosen. Rows map one to one onto `shown_`, so the bound
      // check also guards a list redrawn since the choice.
      const int row = list_->currentRow();
      if (row < 0 || row >= shown_.size())
        return;
      // Starts from the shown record so its other fields, such as "savepos", go back with the new
      // name and number.
      QVariantMap record = shown_.at(row).toMap();
      record.insert(QStringLiteral("username"), name_->text());
      record.insert(QStringLiteral("mobilephone"), number_->text());
      post("editUserItem", record);
    });
    connect(remove, &QPushButton::clicked, this, [this] {
      const int row = list_->currentRow();
      if (row >= 0 && row < shown_.size())
        post("deleteUserItem", shown_.at(row));
    });
    return view_;
  }

private:
  // The payload holds one entry keyed by the request's own name. For example,
  // post("deleteUserItem", r) sends {"deleteUserItem": r} under the name "deleteUserItem".
  void post(const char *name, const QVariant &value) {
    bridge_->post(QLatin1String(name), {{QLatin1String(name), value}});
  }

  // Keeps the records even when no list exists yet. While a list exists, row i always shows
  // shown_[i], which Edit and Delete rely on.
  void show(const QVariantList &records) {
    shown_ = records;
    if (!list_)
      return;
    list_->clear();
    for (const QVariant &v : records) {
      const QVariantMap r = v.toMap();
      // Each row reads "name number (savepos)". Missing fields become empty text.
      list_->addItem(QStringLiteral("%1 %2 (%3)")
                         .arg(r.value(QStringLiteral("username")).toString(),
                              r.value(QStringLiteral("mobilephone")).toString(),
                              r.value(QStringLiteral("savepos")).toString()));
    }
  }

  QPointer<CallBridge> bridge_;
  QPointer<QWidget> view_;
  QPointer<QListWidget> list_;
  QPointer<QLineEdit> search_, name_, number_;
  // The records behind the list's rows, in the same order.
  QVariantList shown_;
};

#include "PhoneBookBundle.moc"
