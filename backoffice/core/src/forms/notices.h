#pragma once

#include "tavro/core/baseinfo.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace tavro {
class DataBinder;
class TDateInput;
class TTimeInput;
}

namespace tavro::core {

class FormRegistry;

// ---- notice board "公告栏" (FZAffiche): every operator reads the notices; a notice is changed or
// deleted by its author (by operator number) or an administrator.

class TfrmAfficheEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmAfficheEdit(const FormCreateArgs &args = {});

    QLineEdit *suidbAfficheSubject = nullptr;       // 公告主题
    QPlainTextEdit *suidbAfficheContent = nullptr;  // 公告内容

    // A new notice is dated with the server time and signed by the operator; an edited one keeps
    // its date and author.
    void IniSaveBase() override;

protected:
    bool CheckInputs() override;
    QString SaveFailedText() const override;
    QWidget *SaveFailedFocus() const override;

private:
    void setUp();
};

class TfrmAfficheInfo : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmAfficheInfo(const FormCreateArgs &args = {});

    // Read-only detail of the current notice.
    QLineEdit *dtAfficheDate = nullptr;             // 公告日期
    QLineEdit *suidbeAfficheMan = nullptr;          // 公告人
    QLineEdit *suidbAfficheSubject = nullptr;       // 公告主题
    QPlainTextEdit *suidbAfficheContent = nullptr;  // 公告内容

    void bEditExecute() override;
    void bDeleteOrderExecute() override;

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void setUp();
    // True when the operator may change the current notice; otherwise refusal is shown.
    bool mayChange(const QString &refusal) const;

    DataBinder *m_detail = nullptr;
};

// ---- memo book "备忘录" (FZMemory): each operator sees and keeps only his own memos (by operator
// number).

class TfrmFZMemoryEdit : public TfrmRootSet {
    Q_OBJECT
public:
    explicit TfrmFZMemoryEdit(const FormCreateArgs &args = {});

    TDateInput *dtMemoryDate = nullptr;  // 备忘时间
    TTimeInput *dtMemoryTime = nullptr;
    TDateInput *dtExcutDate = nullptr;   // 执行时间
    TTimeInput *dtExcutTime = nullptr;
    QPlainTextEdit *suidbMemoryContent = nullptr;  // 备忘内容
    QCheckBox *suidbchkExcut = nullptr;            // 已执行: "1" ticked, "0" not

    // A new memo belongs to the operator and is dated with the server time.
    void IniForm() override;

protected:
    bool CheckInputs() override;
    QString SaveFailedText() const override;
    QWidget *SaveFailedFocus() const override;

private:
    void setUp();
};

class TfrmFZMemory : public TfrmRootBaseInfo {
    Q_OBJECT
public:
    explicit TfrmFZMemory(const FormCreateArgs &args = {});

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    void setUp();
};

// Registers the list forms of the core library (notice board, memo book) with the form registry,
// so that their menu commands open them.
void registerCoreListForms(FormRegistry &registry);

} // namespace tavro::core
