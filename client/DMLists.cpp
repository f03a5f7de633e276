#include "client/DMLists.h"

#include "client/DMComm.h"
#include "datamodel/RecordIO.h"
#include "kernel/Message.h"
#include "kernel/QRVException.h"

using namespace DMCommMessage;

namespace {

// Every record of a list message begins with its DWORD id.
constexpr DWORD kRecordMinimumSize = 4;

// Reads a record into a copy of `held` (or a blank one) and only then into the map, so that a
// damaged message leaves the held record as it was. The stored record.
template <class Record, class Make, class Read>
Record* ReadInto(CDMRecordMap<Record>& records, DWORD id, Make make, Read read) {
    Record* held = records.Find(id);
    std::unique_ptr<Record> scratch = held != nullptr ? std::make_unique<Record>(*held) : make();
    read(*scratch);
    if (held == nullptr)
        return records.Store(id, std::move(scratch));
    *held = *scratch;
    return held;
}

}  // namespace

// ---- ports ----

CDMPortList::~CDMPortList() = default;

void CDMPortList::Clear() {
    QRV_TRY {
        m_records.Clear();
    }
    QRV_CATCH("CDMPortList::Clear()")
}

void CDMPortList::GetData() {
    QRV_TRY {
        m_owner.Send(m_owner.NewMessage(kPortsAll));
    }
    QRV_CATCH("CDMPortList::GetData()")
}

void CDMPortList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case kPortsAll:
                OnAllPorts(message);
                break;
            case kPortAdd:
                OnAddPort(message);
                break;
            case kPortModify:
                ModifyPort(message);
                break;
            case kPortRemove:
                RemovePort(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDMPortList::ProcessMessage()")
}

CDMPort* CDMPortList::ReadPort(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        return ReadInto(
            m_records, id, [] { return std::make_unique<CDMPort>(); },
            [&](CDMPort& port) {
                port.MessageToPort(message);
                port.SetID(id);
            });
    }
    QRV_CATCH("CDMPortList::ReadPort()")
}

void CDMPortList::OnAllPorts(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, kRecordMinimumSize);
        for (int i = 0; i < count; ++i)
            ReadPort(message);
        m_owner.ForEachCallback([](CDMCallback& callback) { callback.OnAllPorts(); });
    }
    QRV_CATCH("CDMPortList::OnAllPorts()")
}

void CDMPortList::OnAddPort(CMessage& message) {
    QRV_TRY {
        CDMPort* port = ReadPort(message);
        m_owner.ForEachCallback([port](CDMCallback& callback) { callback.OnAddPort(port); });
    }
    QRV_CATCH("CDMPortList::OnAddPort()")
}

void CDMPortList::ModifyPort(CMessage& message) {
    QRV_TRY {
        m_records.ModifyOnMessage(
            message, [this](CMessage& m) { return ReadPort(m); },
            [this](CDMPort* port) {
                m_owner.ForEachCallback([port](CDMCallback& c) { c.OnModifyPort(port); });
            });
    }
    QRV_CATCH("CDMPortList::ModifyPort()")
}

void CDMPortList::RemovePort(CMessage& message) {
    QRV_TRY {
        m_records.RemoveOnMessage(message, [this](CDMPort* port) {
            m_owner.ForEachCallback([port](CDMCallback& c) { c.OnRemovePort(port); });
        });
    }
    QRV_CATCH("CDMPortList::RemovePort()")
}

void CDMPortList::Synchronize() {
    QRV_TRY {
        m_queue.SendAll([this](const CModifyPort& port, bool isNew) {
            std::unique_ptr<CMessage> message = m_owner.NewMessage(isNew ? kPortAdd : kPortModify);
            port.PortToMessage(*message);
            m_owner.Send(std::move(message));
        });
    }
    QRV_CATCH("CDMPortList::Synchronize()")
}

CModifyPort* CDMPortList::GetNew() {
    QRV_TRY {
        return m_queue.AddNew();
    }
    QRV_CATCH("CDMPortList::GetNew()")
}

void CDMPortList::Delete(DWORD portId) {
    QRV_TRY {
        if (m_records.Find(portId) == nullptr)
            return;
        std::unique_ptr<CMessage> message = m_owner.NewMessage(kPortRemove);
        *message << portId;
        m_owner.Send(std::move(message));
    }
    QRV_CATCH("CDMPortList::Delete()")
}

// ---- decoders ----

CDMDecoderList::~CDMDecoderList() = default;

void CDMDecoderList::Clear() {
    QRV_TRY {
        m_records.Clear();
    }
    QRV_CATCH("CDMDecoderList::Clear()")
}

void CDMDecoderList::GetData() {
    QRV_TRY {
        m_owner.Send(m_owner.NewMessage(kDecodersAll));
    }
    QRV_CATCH("CDMDecoderList::GetData()")
}

void CDMDecoderList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case kDecodersAll:
                OnAllDecoders(message);
                break;
            case kDecoderAdd:
                OnAddDecoder(message);
                break;
            case kDecoderModify:
                ModifyDecoder(message);
                break;
            case kDecoderSync:
                OnDecoderSync(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDMDecoderList::ProcessMessage()")
}

CDMDecoder* CDMDecoderList::ReadDecoder(CMessage& message, bool withSync) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        return ReadInto(
            m_records, id, [] { return std::make_unique<CDMDecoder>(); },
            [&](CDMDecoder& decoder) {
                decoder.MessageToDecoder(message);
                decoder.SetHardwareID(id);
                if (withSync)
                    decoder.MessageToSync(message);
            });
    }
    QRV_CATCH("CDMDecoderList::ReadDecoder()")
}

void CDMDecoderList::OnAllDecoders(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, kRecordMinimumSize);
        for (int i = 0; i < count; ++i)
            ReadDecoder(message, true);
    }
    QRV_CATCH("CDMDecoderList::OnAllDecoders()")
}

void CDMDecoderList::OnAddDecoder(CMessage& message) {
    QRV_TRY {
        CDMDecoder* decoder = ReadDecoder(message, false);
        m_owner.ForEachCallback([decoder](CDMCallback& callback) { callback.OnAddDecoder(decoder); });
    }
    QRV_CATCH("CDMDecoderList::OnAddDecoder()")
}

void CDMDecoderList::ModifyDecoder(CMessage& message) {
    QRV_TRY {
        m_records.ModifyOnMessage(
            message, [this](CMessage& m) { return ReadDecoder(m, false); },
            [this](CDMDecoder* decoder) {
                m_owner.ForEachCallback([decoder](CDMCallback& c) { c.OnModifyDecoder(decoder); });
            });
    }
    QRV_CATCH("CDMDecoderList::ModifyDecoder()")
}

void CDMDecoderList::OnDecoderSync(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        CDMDecoder* decoder = m_records.Find(id);
        if (decoder == nullptr)
            return;
        CDMDecoder scratch(*decoder);
        scratch.MessageToSync(message);
        *decoder = scratch;
        m_owner.ForEachCallback([decoder](CDMCallback& callback) { callback.OnDecoderSync(decoder); });
    }
    QRV_CATCH("CDMDecoderList::OnDecoderSync()")
}

void CDMDecoderList::Synchronize() {
    QRV_TRY {
        m_queue.SendAll([this](const CModifyDecoder& decoder, bool /*isNew*/) {
            std::unique_ptr<CMessage> message = m_owner.NewMessage(kDecoderModify);
            decoder.DecoderToMessage(*message);
            m_owner.Send(std::move(message));
        });
    }
    QRV_CATCH("CDMDecoderList::Synchronize()")
}

CModifyDecoder* CDMDecoderList::GetModify(DWORD decoderId) {
    QRV_TRY {
        const CDMDecoder* decoder = m_records.Find(decoderId);
        if (decoder == nullptr)
            return nullptr;
        CModifyDecoder* copy = m_queue.AddModified();
        *copy = *decoder;
        return copy;
    }
    QRV_CATCH("CDMDecoderList::GetModify()")
}

void CDMDecoderList::SendCommand(WORD code, DWORD decoderId) {
    QRV_TRY {
        if (m_records.Find(decoderId) == nullptr)
            return;
        std::unique_ptr<CMessage> message = m_owner.NewMessage(code);
        *message << decoderId;
        m_owner.Send(std::move(message));
    }
    QRV_CATCH("CDMDecoderList::SendCommand()")
}

void CDMDecoderList::PowerOff(DWORD decoderId) {
    QRV_TRY {
        SendCommand(kDecoderPowerOff, decoderId);
    }
    QRV_CATCH("CDMDecoderList::PowerOff()")
}

void CDMDecoderList::Reset(DWORD decoderId) {
    QRV_TRY {
        SendCommand(kDecoderReset, decoderId);
    }
    QRV_CATCH("CDMDecoderList::Reset()")
}

// ---- modems ----

CDMModemList::~CDMModemList() = default;

void CDMModemList::Clear() {
    QRV_TRY {
        m_records.Clear();
    }
    QRV_CATCH("CDMModemList::Clear()")
}

void CDMModemList::GetData() {
    QRV_TRY {
        m_owner.Send(m_owner.NewMessage(kModemsAll));
    }
    QRV_CATCH("CDMModemList::GetData()")
}

void CDMModemList::ProcessMessage(CMessage& message) {
    QRV_TRY {
        switch (message.GetCode()) {
            case kModemsAll:
                OnAllModems(message);
                break;
            case kModemAdd:
                OnAddModem(message);
                break;
            case kModemModify:
                ModifyModem(message);
                break;
            case kModemRemove:
                OnRemoveModem(message);
                break;
            default:
                break;
        }
    }
    QRV_CATCH("CDMModemList::ProcessMessage()")
}

CDMSerialServerModem* CDMModemList::ReadModem(CMessage& message) {
    QRV_TRY {
        DWORD id = 0;
        message >> id;
        return ReadInto(
            m_records, id, [id] { return std::make_unique<CDMSerialServerModem>(id); },
            [&](CDMSerialServerModem& modem) { modem.MessageToModem(message); });
    }
    QRV_CATCH("CDMModemList::ReadModem()")
}

void CDMModemList::OnAllModems(CMessage& message) {
    QRV_TRY {
        const int count = RecordReadCount(message, kRecordMinimumSize);
        for (int i = 0; i < count; ++i)
            ReadModem(message);
        m_owner.ForEachCallback([](CDMCallback& callback) { callback.OnAllModems(); });
    }
    QRV_CATCH("CDMModemList::OnAllModems()")
}

void CDMModemList::OnAddModem(CMessage& message) {
    QRV_TRY {
        CDMSerialServerModem* modem = ReadModem(message);
        m_owner.ForEachCallback([modem](CDMCallback& callback) { callback.OnAddModem(modem); });
    }
    QRV_CATCH("CDMModemList::OnAddModem()")
}

void CDMModemList::ModifyModem(CMessage& message) {
    QRV_TRY {
        m_records.ModifyOnMessage(
            message, [this](CMessage& m) { return ReadModem(m); },
            [this](CDMSerialServerModem* modem) {
                m_owner.ForEachCallback([modem](CDMCallback& c) { c.OnModifyModem(modem); });
            });
    }
    QRV_CATCH("CDMModemList::ModifyModem()")
}

void CDMModemList::OnRemoveModem(CMessage& message) {
    QRV_TRY {
        m_records.RemoveOnMessage(message, [this](CDMSerialServerModem* modem) {
            modem->SetFirstInt(0);
            m_owner.ForEachCallback([modem](CDMCallback& c) { c.OnRemoveModem(modem); });
        });
    }
    QRV_CATCH("CDMModemList::OnRemoveModem()")
}
