// The Write action: the editor's bytes into the chip, one page message and one 10 ms
// wait at a time.
#include "app/mainwindow.h"
#include "ch341a.h"
#include "chipcommands.h"
#include "chipread.h"
#include "counter.h"
#include "eeprom.h"
#include "programmer.h"

#include <QLabel>
#include <libusb.h>
#include <qhexedit.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

int sendOut(uint8_t *data, size_t len)
{
    int transferred = 0;
    return libusb_bulk_transfer(devHandle, ch341::bulkOutEndpoint, data, static_cast<int>(len),
                                &transferred, ch341::transferTimeoutMs);
}

} // namespace

int MainWindow::writeActBt()
{
    chipname = lbChipType->text();
    const QByteArray name = chipname.toUtf8();

    chipsize = 0;
    uint16_t page_size = 0;
    uint16_t address_size = 0;
    uint16_t address_mask = 0;
    if (const EEPROM *row = selectableChip(chipname)) {
        chipsize = row->size;
        page_size = row->page_size;
        address_size = row->addr_size;
        address_mask = row->i2c_addr_mask;
    }
    setSize(chipsize);
    uint32_t bytes = chipsize;

    programmer->show();
    programmer->barShowing();
    pr_error.clear();

    StagingBuffer staging;
    EEPROM eeprom_info{};
    const uint32_t size = stageChipAction(staging, name, &eeprom_info);
    if (size == 0) {
        programmer->setTxt(pr_error);
        return -1;
    }
    programmer->setTxt(pr_error);
    a.setValue(0);

    // A short editor leaves zeros in the rest of the chip; bytes past the chip are dropped.
    buf = hexEdit->data();
    const uint32_t imageBytes = size;
    const uint32_t fromEditor = std::min(imageBytes, static_cast<uint32_t>(buf.size()));
    std::memcpy(readbuf, buf.constData(), fromEditor);
    std::memset(readbuf + fromEditor, 0, imageBytes - fromEditor);

    const answer ans = init_ch341();
    pr_error += ans.ans_txt;

    int result = 0;
    if (ans.ans_byte != 1) {
        programmer->setImg(false);
        programmer->barNotshowing();
    } else {
        pr_error += QStringLiteral("\nWritting to EEPROM\n");
        programmer->setTxt(pr_error);

        uint8_t i2cCmdBuffer[i2cCmdBufferSize];
        uint8_t ch341outBuffer[ch341outBufferSize];
        uint8_t waitCmd[waitCmdSize];
        std::memcpy(waitCmd, ch341WaitCmd, waitCmdSize);
        const uint8_t *bufptr = readbuf;
        uint32_t pageoffset = 0; // chip address of the next page

        while (bytes != 0) {
            const size_t len = buildPageMessage(i2cCmdBuffer, pageoffset, page_size, address_size,
                                                address_mask, bufptr);
            pageoffset += page_size;
            bufptr += page_size;
            bytes -= page_size;
            a.setValue(static_cast<int>(pageoffset * 100 / chipsize));
            const size_t payload_size = packPageMessage(ch341outBuffer, i2cCmdBuffer, len);

            if (sendOut(ch341outBuffer, payload_size) < 0) {
                pr_error += QStringLiteral("Failed to write to EEPROM\n");
                result = -1;
                break;
            }
            // Without this wait the chip would still be storing the page and ignore the next.
            const int rc = sendOut(waitCmd, waitCmdSize);
            if (rc < 0) {
                std::fprintf(stderr, "Failed to write to EEPROM: '%s'\n", libusb_strerror(rc));
                pr_error += QStringLiteral("Failed to write to EEPROM\n");
                result = -1;
                break;
            }
        }
    }

    pr_error += QStringLiteral("\n") + close_ch341a(devHandle).ans_txt;
    programmer->setTxt(pr_error);
    return result;
}
