#pragma once

// The WeChat windows beyond the public-account settings, and what they share.

#include "tavro/core/formregistry.h"

#include <QString>

#include <QByteArray>

class QComboBox;
class QLabel;
class QWidget;

namespace tavro::links {

void RegisterWeChatPayForm(core::FormRegistry &registry);
void RegisterWeChatCampaignForms(core::FormRegistry &registry);
void RegisterWeChatAutoReplyForms(core::FormRegistry &registry);
void RegisterWeChatMessageForms(core::FormRegistry &registry);

// Fills combo with the reply messages of sql (MsgName shown, MsgID as the item data) and selects
// the one of msgId.
void FillReplyMessages(QComboBox *combo, const QString &sql, const QString &msgId);

// The settings' key: the public account of this account set, as the settings dialog stored it.
QString CurrentWXNo();

// The picture files the WeChat windows take, as the dialog filters them.
extern const QString kWeChatPictureFilter;
// Asks for a picture file (title as the dialog's caption) and returns it as JPEG, with its file
// name in *file; empty when none was chosen or it is no picture (the operator is told).
QByteArray AskPictureAsJpeg(QWidget *parent, const QString &title, QString *file = nullptr);
// Shows a stored picture in box, scaled to the box's minimum size; cleared when there is none.
void ShowStoredPicture(QLabel *box, const QByteArray &bytes);

} // namespace tavro::links
