#pragma once

#include "tavro/core/rootform.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace tavro {
class DataBinder;
class TsuiRadioGroup;
}

namespace tavro::core {

class FormRegistry;

// The organisation flag rule: four digits from 1000 to 1999. Empty when flag is valid, else the
// message that refuses it ("" with *quiet set for a text that is no number at all, which is
// refused without a message).
QString OrganFlagProblem(const QString &flag, bool *quiet = nullptr);

// ---- organisation settings: the one JBOrgan row of the open account set. The flag also goes to
// the account set's registry row (OrgDptNo) and to the login state; it is fixed once business
// data with generated keys exists (V_CheckUsedFlag returns a row). A save writes the row and the
// registry in one transaction and only then changes the login state.
class TfrmOrgan : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmOrgan(const FormCreateArgs &args = {});

    QLineEdit *suidbOrganNO = nullptr;
    QLineEdit *suidbOrganCode = nullptr;   // at most 4 digits
    QLineEdit *suidbOrganName = nullptr;
    QLineEdit *suidbTelephone = nullptr;
    QLineEdit *suidbFax = nullptr;
    QLineEdit *suidbLegMan = nullptr;
    QLineEdit *suidbAddress = nullptr;
    QLineEdit *suidbEmail = nullptr;
    QLineEdit *suidbUrl = nullptr;
    QPlainTextEdit *suidbMemo = nullptr;
    QSpinBox *suiDBPre = nullptr;          // FirstLen
    QSpinBox *suiDBLast = nullptr;         // LastLen
    TsuiRadioGroup *suiDBPingyinFlag = nullptr;
    QPushButton *suidbSave = nullptr;
    QPushButton *suidbCancel = nullptr;

    Dataset dtsOrgan;

    // True when V_CheckUsedFlag returns a row. Errors reach the caller.
    bool BusinessDataExists();
    // OrgDptNo of the open account set's registry row.
    void UpdateRegistryOrgan(const QString &flag);
    // Opens the row; the flag is read-only once business data exists.
    void IniForm() override;

public slots:
    void suidbSaveClick();
    void suidbCancelClick();

protected:
    // F2 shows or hides the main menu's development item.
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void build();
    DataBinder *m_fields = nullptr;
};

// Registers TfrmOrgan with the form registry (the main menu's "本单位信息").
void RegisterOrganForm(FormRegistry &registry);

} // namespace tavro::core
