#pragma once

// The till's card window worked by keys, for the tests that take a card at the till.
#include "typing.h"

#include "tavro/pos/posforms.h"
#include "tavro/pos/saleforms.h"

#include <QStringList>
#include <QTest>
#include <functional>

namespace tavro::apptest {

// The card typed into the till's card window and Enter, then each password in turn (taken from
// passwords as typed) into the question that follows, while it asks; afterwards works the window
// once it has taken the card. True when it took the card.
inline bool tillTakesCard(const QString &code, QStringList &passwords, const std::function<void(pos::TfrmSelectCards &)> &afterwards = {})
{
    bool taken = false;
    pos::ScopedModalRunner runner([&](QDialog *d) {
        d->show();
        if (auto *cards = qobject_cast<pos::TfrmSelectCards *>(d)) {
            coretest::keysInto(cards->suiEdtCardCode, code);
            QTest::keyClick(cards->suiEdtCardCode, Qt::Key_Return);
            taken = cards->blnSave;
            if (taken && afterwards)
                afterwards(*cards);
        } else if (auto *input = qobject_cast<pos::TfrmCardPSWInput *>(d)) {
            while (input->isVisible() && !passwords.isEmpty()) {
                coretest::keysInto(input->suiEdtInput, passwords.takeFirst());
                QTest::keyClick(input->suiEdtInput, Qt::Key_Return);
            }
        }
        if (d->isVisible())
            d->close();
        return 0;
    });
    pos::TfrmSelectCards cards;
    pos::ShowModal(&cards);
    return taken;
}

} // namespace tavro::apptest
