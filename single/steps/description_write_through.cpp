#include "single/steps/description_write_through.h"

#include <QLineEdit>

const QString DescriptionWriteThrough::NotKeptText =
    QStringLiteral("Not kept: no roster row of the multi-supply console has this supply's address");

QString DescriptionWriteThrough::panelFor(bool description, const QString& text) const
{
    QString panel = (description ? QStringLiteral("Description: ") : QStringLiteral("Location: ")) + text;
    if (!text.isEmpty() && text == (description ? notKeptDescription_ : notKeptLocation_))
        panel += QStringLiteral(" (") + NotKeptText.toLower() + u')';
    return panel;
}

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
    : DescriptionWriteThrough(*new SupplyDescriptions(store), description, location, parent)
{
    own_.reset(&descriptions_);
}

DescriptionWriteThrough::DescriptionWriteThrough(SupplyDescriptions& descriptions, QLineEdit* description,
                                                 QLineEdit* location, QObject* parent)
    : QObject(parent), descriptions_(descriptions), description_(description), location_(location)
{
    connect(description_, &QLineEdit::textChanged, this,
            [this](const QString& text) { emit panelText(DescriptionPanel, panelFor(true, text)); });
    connect(location_, &QLineEdit::textChanged, this,
            [this](const QString& text) { emit panelText(LocationPanel, panelFor(false, text)); });
    connect(description_, &QLineEdit::textEdited, this, [this](const QString& text) {
        edited(description_, DescriptionFieldForTab(currentTab_ ? currentTab_() : -1), text);
    });
    connect(location_, &QLineEdit::textEdited, this,
            [this](const QString& text) { edited(location_, QStringLiteral("Location"), text); });
    connect(&descriptions_, &SupplyDescriptions::written, this, &DescriptionWriteThrough::written);
}

void DescriptionWriteThrough::edited(QLineEdit* box, const QString& field, const QString& text)
{
    // The box keeps no more than the field: the location's size holds on
    // every tab, a description's on the tabs that have one.
    const int size = descriptions_.sizeOf(field.isEmpty() ? QStringLiteral("DescriptionW") : field);
    if (text.size() > size)
        box->setText(text.left(size));
    if (field.isEmpty())
        return;
    const bool description = box == description_;
    QString& lastNotKept = description ? notKeptDescription_ : notKeptLocation_;
    if (descriptions_.store(field, box->text())) {
        lastNotKept.clear();
        return;
    }
    // Nothing keeps it (no roster row, or the store refused): the panel says
    // so. The box's own change signal may come before or after this.
    lastNotKept = box->text();
    emit panelText(description ? DescriptionPanel : LocationPanel, panelFor(description, lastNotKept));
}
