/*
 * Shows and saves the organisation's own data: one JBOrgan row, with the organisation flag copied
 * to the account set's registry row and to the login state. IniForm reads the row and hands it to
 * a binder that fills the inputs. On saving, the inputs are checked, the binder's values become
 * the columns of an INSERT or UPDATE, and the login state follows once the transaction is
 * committed. The flag has a rule of its own in OrganFlagProblem, and its input is locked while
 * business data exists.
 */
#include "forms/organ.h"

#include "tavro/core/dmfm.h"
#include "tavro/core/formregistry.h"
#include "tavro/core/loginstate.h"
#include "tavro/core/recovery.h"
#include "tavro/database/accountdb.h"
#include "tavro/platform/connection.h"
#include "tavro/widgets/dbcontrols.h"
#include "tavro/widgets/formbuild.h"
#include "tavro/widgets/messages.h"
#include "tavro/widgets/radiogroup.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tavro::core {

using formbuild::button;
using formbuild::named;

namespace {

using ColumnValues = QList<QPair<QString, QVariant>>;

// "INSERT INTO JBOrgan (c1, c2 ...) VALUES (?, ? ...)"; the columns are the form's own.
void insertOrgan(Connection &conn, const ColumnValues &values)
{
    // Names, marks and values grow in the same loop, so the nth mark belongs to the nth value.
    // OrganNO "01" and Fax "55" give "(OrganNO, Fax) VALUES (?, ?)" with the parameters "01",
    // "55". The names become part of the statement text, so they must be column names from the
    // code and not user input.
    QStringList columns;
    QStringList marks;
    Params params;
    for (const auto &[column, value] : values) {
        columns << column;
        marks << QStringLiteral("?");
        params << value;
    }
    conn.exec(QStringLiteral("INSERT INTO JBOrgan (%1) VALUES (%2)").arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
              params);
}

// "UPDATE JBOrgan SET c1=?, c2=? ... WHERE OrganNO=?".
void updateOrgan(Connection &conn, const ColumnValues &values, const QVariant &organNo)
{
    QStringList assignments;
    Params params;
    for (const auto &[column, value] : values) {
        assignments << column + QStringLiteral("=?");
        params << value;
    }
    // The key is appended after the loop because its mark is the last one. It must be the number
    // the row has now, since OrganNO can be among the assignments: changing "01" to "02" sends
    // "02" with the new values and "01" at the end.
    conn.exec(QStringLiteral("UPDATE JBOrgan SET %1 WHERE OrganNO=?").arg(assignments.join(QStringLiteral(", "))), params << organNo);
}

QSpinBox *lengthEdit(QWidget *parent, const char *name)
{
    auto *spin = named<QSpinBox>(parent, name);
    // Zero is allowed and stands for nothing to be cut off.
    spin->setRange(0, 50);
    return spin;
}

// "前缀去除 [n] 位"
QHBoxLayout *lengthRow(QWidget *parent, const QString &caption, QSpinBox *spin)
{
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(caption, parent));
    row->addWidget(spin);
    row->addWidget(new QLabel(QStringLiteral("位"), parent));
    row->addStretch();
    return row;
}

} // namespace

QString OrganFlagProblem(const QString &flag, bool *quiet)
{
    if (quiet)
        *quiet = false;
    // The tests run from length to leading zero to digits to upper limit, and the first failure
    // decides the answer. "199" fails on its length, "0a12" on the zero, "12a4" is refused quietly
    // and "2000" is above the limit, while "1999" passes.
    if (flag.size() != 4)
        return QStringLiteral("机构标志应为4位数！");
    if (flag.startsWith(QLatin1Char('0')))
        return QStringLiteral("机构标志第一位数不能为0 ！");
    // Digits only: a sign or blank would otherwise pass as a number ("+123", "-999").
    for (const QChar c : flag) {
        // The range is compared directly because QChar::isDigit would also accept digits of other
        // scripts, such as full-width ones.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            if (quiet)
                *quiet = true;
            return QString();
        }
    }
    // Here the text is four digits without a leading zero, so toInt() cannot fail and the value is
    // at least 1000; the upper end is all that is left to test.
    if (flag.toInt() > 1999)
        return QStringLiteral("机构标志不能大于1999！");
    return QString();
}

TfrmOrgan::TfrmOrgan(const FormCreateArgs &args) : TfrmRootDialog(args)
{
    build();
}

void TfrmOrgan::build()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("frmOrgan"));
    setWindowTitle(QStringLiteral("本单位信息"));
    suidbOrganNO = named<QLineEdit>(this, "suidbOrganNO");
    suidbOrganCode = named<QLineEdit>(this, "suidbOrganCode");
    suidbOrganCode->setMaxLength(4);
    // Only digits can be typed (or pasted) into the flag.
    suidbOrganCode->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), suidbOrganCode));
    suidbOrganName = named<QLineEdit>(this, "suidbOrganName");
    suidbTelephone = named<QLineEdit>(this, "suidbTelephone");
    suidbFax = named<QLineEdit>(this, "suidbFax");
    suidbLegMan = named<QLineEdit>(this, "suidbLegMan");
    suidbAddress = named<QLineEdit>(this, "suidbAddress");
    suidbEmail = named<QLineEdit>(this, "suidbEmail");
    suidbUrl = named<QLineEdit>(this, "suidbUrl");
    suidbMemo = named<QPlainTextEdit>(this, "suidbMemo");
    suiDBPre = lengthEdit(this, "suiDBPre");
    suiDBLast = lengthEdit(this, "suiDBLast");
    // The position of an item is its value: suidbSaveClick stores ItemIndex() in the login state,
    // so reordering the captions would change what 0, 1 and 2 stand for.
    suiDBPingyinFlag = new TsuiRadioGroup(QStringLiteral("suiDBPingyinFlag"), QString(),
                                          {QStringLiteral("不启用拼音码"), QStringLiteral("启用拼音全码"), QStringLiteral("启用拼音简码")}, this);
    suidbSave = button(this, "suidbSave", QStringLiteral("确  定"), this, &TfrmOrgan::suidbSaveClick);
    suidbCancel = button(this, "suidbCancel", QStringLiteral("取 消"), this, &TfrmOrgan::suidbCancelClick);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("单位编号"), suidbOrganNO);
    form->addRow(QStringLiteral("机构标识"), suidbOrganCode);
    form->addRow(QStringLiteral("单位名称"), suidbOrganName);
    form->addRow(QStringLiteral("电   话"), suidbTelephone);
    form->addRow(QStringLiteral("传    真"), suidbFax);
    form->addRow(QStringLiteral("法    人"), suidbLegMan);
    form->addRow(QStringLiteral("地    址"), suidbAddress);
    form->addRow(QStringLiteral("Email"), suidbEmail);
    form->addRow(QStringLiteral("网    址"), suidbUrl);
    form->addRow(QStringLiteral("备    注"), suidbMemo);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("条码格式："), this));
    layout->addLayout(lengthRow(this, QStringLiteral("前缀去除"), suiDBPre));
    layout->addLayout(lengthRow(this, QStringLiteral("后缀去除"), suiDBLast));
    layout->addWidget(suiDBPingyinFlag);
    layout->addLayout(formbuild::buttonRow({suidbSave, suidbCancel}));

    // Shows the row; saving writes what the inputs hold.
    m_fields = new DataBinder(this);
    m_fields->setReadOnly(true);
    // The bindings also decide what is written: suidbSaveClick passes m_fields->values() on as the
    // column list. An input bound here takes part in the INSERT and UPDATE, and one left out is
    // shown and saved by nothing.
    for (auto [edit, column] : {std::pair{suidbOrganNO, "OrganNO"}, {suidbOrganCode, "OrganCode"}, {suidbOrganName, "OrganName"},
                                {suidbTelephone, "Telephone"}, {suidbFax, "Fax"}, {suidbLegMan, "LegMan"}, {suidbAddress, "Address"},
                                {suidbEmail, "Email"}, {suidbUrl, "Url"}})
        m_fields->bind(edit, QString::fromLatin1(column));
    m_fields->bind(suidbMemo, QStringLiteral("Memo"));
    m_fields->bind(suiDBPre, QStringLiteral("FirstLen"));
    m_fields->bind(suiDBLast, QStringLiteral("LastLen"));
    m_fields->bind(suiDBPingyinFlag, QStringLiteral("PinyinFlag"));
}

bool TfrmOrgan::BusinessDataExists()
{
    // Whether a row exists is all that counts, so one is enough and the view need not be read to
    // its end.
    return !DMFM().PADOConnetion1.query(QStringLiteral("SELECT * FROM V_CheckUsedFlag LIMIT 1")).isEmpty();
}

void TfrmOrgan::UpdateRegistryOrgan(const QString &flag)
{
    db::setAccountOrgDptNo(DMFM().PADOConnetion1, Login().CurrentAccountNo, flag);
}

void TfrmOrgan::IniForm()
{
    TfrmRootDialog::IniForm();
    // Should the table hold several rows, the one with the lowest OrganNO is shown and later
    // updated. A database error is not caught here and passes to the caller.
    dtsOrgan = DMFM().PADOConnetion1.query(QStringLiteral("SELECT * FROM JBOrgan ORDER BY OrganNO"));
    dtsOrgan.first();
    // The binder gets the address of the member dtsOrgan, which a save reads again to choose
    // between insert and update and to find the old key.
    m_fields->setDataset(&dtsOrgan);
    suidbOrganCode->setReadOnly(BusinessDataExists());
}

void TfrmOrgan::suidbSaveClick()
{
    auto required = [](QLineEdit *edit, const QString &message) {
        if (!edit->text().trimmed().isEmpty())
            return true;
        ShowHintBox(message);
        edit->setFocus();
        return false;
    };
    // The || stops at the first empty input, so one message appears and the focus stays where it
    // was set.
    if (!required(suidbOrganNO, QStringLiteral("单位编号不能为空")) || !required(suidbOrganCode, QStringLiteral("机构标志不能为空"))
        || !required(suidbOrganName, QStringLiteral("单位名称不能为空")))
        return;
    const QString flag = suidbOrganCode->text().trimmed();
    bool quiet = false;
    // The validator accepts unfinished input such as "19", and it does not check a text set by the
    // program, so the full rule is applied again here.
    const QString problem = OrganFlagProblem(flag, &quiet);
    // An empty problem alone does not mean the flag is valid; quiet has to be tested too. A quiet
    // refusal shows no message but still selects the input.
    if (!problem.isEmpty() || quiet) {
        if (!problem.isEmpty())
            ShowMessageBox(problem, QString(), QMessageBox::Information);
        formbuild::selectAndFocus(suidbOrganCode);
        return;
    }

    Connection &conn = DMFM().PADOConnetion1;
    const ColumnValues fields = m_fields->values();
    try {
        Transaction t(conn);
        // An account set without an organisation row gets its first one. Otherwise the row is
        // found by the number read in IniForm, because the input may already hold a new number.
        if (dtsOrgan.isEmpty())
            insertOrgan(conn, fields);
        else
            updateOrgan(conn, fields, dtsOrgan.value(QStringLiteral("OrganNO")));
        UpdateRegistryOrgan(flag);
        // An error in either write jumps past this line, so the row and the registry entry do not
        // end up with different flags.
        t.commit();
    } catch (const DbError &e) {
        // The box appears just when PassConnectionLoss has not taken the error over. Either way
        // the dialog stays open and the login state keeps its old values.
        if (!PassConnectionLoss(e))
            ShowErrorBox(QStringLiteral("保存失败"));
        return;
    }
    // The scanner trimming and pinyin switch count from now on, like the flag.
    LoginState &login = Login();
    login.OrganCode = flag;
    login.OrganFirstLen = suiDBPre->value();
    login.OrganLastLen = suiDBLast->value();
    // A negative index, as when no item is chosen, counts as 0, the first item.
    login.OrganPinyinFlag = qMax(0, suiDBPingyinFlag->ItemIndex());
    CloseForm(this);
}

void TfrmOrgan::suidbCancelClick()
{
    CloseForm(this);
}

bool TfrmOrgan::FormKeyDown(QKeyEvent *event)
{
    // The base sees the key first, and F2 is handled here if it leaves the key alone.
    if (TfrmRootDialog::FormKeyDown(event))
        return true;
    if (event->key() != Qt::Key_F2)
        return false;
    // The dialog holds no pointer to the main window, so the action is searched for by object name
    // through the top-level windows; the first match is toggled.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *design = window->findChild<QAction *>(QStringLiteral("NDesign"))) {
            design->setVisible(!design->isVisible());
            return true;
        }
    }
    // F2 counts as handled even when no window has the action, so it is not passed on.
    return true;
}

void RegisterOrganForm(FormRegistry &registry)
{
    registerFormClass<TfrmOrgan>(registry, QStringLiteral("TfrmOrgan"));
}

} // namespace tavro::core

#include "moc_organ.cpp"
