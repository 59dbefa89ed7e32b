#include "single/steps/description_write_through.h"

#include <QLineEdit>

#include "store/schema.h"
#include "store/store.h"

namespace {

constexpr int DescriptionSize = 255;

int FieldSize(const QString& table, const QString& field, int fallback)
{
    for (const FieldDef& def : StoreTableFields(table))
        if (def.name == field && def.size > 0)
            return def.size;
    return fallback;
}

} // namespace

QString DescriptionFieldForTab(int tabIndex)
{
    switch (tabIndex) {
    case 0:
        return QStringLiteral("DescriptionW");
    case 2:
        return QStringLiteral("DescriptionE");
    case 3:
        return QStringLiteral("DescriptionL");
    default:
        return QString();
    }
}

DescriptionWriteThrough::DescriptionWriteThrough(Store& store, QLineEdit* description, QLineEdit* location,
                                                 QObject* parent)
    : QObject(parent), store_(store), description_(description), location_(location),
      locationSize_(FieldSize(QStringLiteral("MultiPS"), QStringLiteral("Location"), 20))
{
    connect(description_, &QLineEdit::textChanged, this,
            [this](const QString& text) { emit panelText(DescriptionPanel, QStringLiteral("Description: ") + text); });
    connect(location_, &QLineEdit::textChanged, this,
            [this](const QString& text) { emit panelText(LocationPanel, QStringLiteral("Location: ") + text); });
    connect(description_, &QLineEdit::textEdited, this, &DescriptionWriteThrough::descriptionEdited);
    connect(location_, &QLineEdit::textEdited, this, &DescriptionWriteThrough::locationEdited);
}

void DescriptionWriteThrough::descriptionEdited(const QString& text)
{
    if (text.size() > DescriptionSize) {
        description_->setText(text.left(DescriptionSize));
        return descriptionEdited(description_->text());
    }
    const QString field = DescriptionFieldForTab(currentTab ? currentTab() : -1);
    if (!field.isEmpty())
        store(field, text);
}

void DescriptionWriteThrough::locationEdited(const QString& text)
{
    if (text.size() > locationSize_) {
        location_->setText(text.left(locationSize_));
        return locationEdited(location_->text());
    }
    store(QStringLiteral("Location"), text);
}

void DescriptionWriteThrough::store(const QString& field, const QString& text)
{
    RecordSet& roster = store_.multiPs();
    if (!rosterKey || !FindRosterRow(roster, rosterKey()))
        return;
    roster.edit();
    roster.setField(field, text);
    if (roster.update())
        emit written(field, text);
}
