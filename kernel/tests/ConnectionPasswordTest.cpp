// The server's password check of peers on other computers, from a raw peer at 127.0.0.2.
#include <gtest/gtest.h>

#include <cryptopp/hmac.h>
#include <cryptopp/pwdbased.h>
#include <cryptopp/sha.h>
#include <fmt/format.h>

#include "kernel/PasswordCheck.h"
#include "kernel/tests/ConnectionTestSupport.h"

namespace connection_password_test {

using namespace connectiontest;

constexpr auto kDelay = std::chrono::milliseconds(100);

Bytes Int(int value) {
    Bytes out;
    PutDword(out, static_cast<DWORD>(value));
    return out;
}

struct Challenge {
    int required = -1;
    DWORD iterations = 0;
    std::vector<BYTE> salt;
    std::vector<BYTE> nonce;
};

// The proof as the exchange defines it, computed here from its recipe.
Bytes Proof(const std::string& password, const Challenge& challenge) {
    Bytes key(32);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> derive;
    derive.DeriveKey(key.data(), key.size(), 0, reinterpret_cast<const BYTE*>(password.data()),
                     password.size(), challenge.salt.data(), challenge.salt.size(), challenge.iterations, 0);
    CryptoPP::HMAC<CryptoPP::SHA256> hmac(key.data(), key.size());
    hmac.Update(challenge.nonce.data(), challenge.nonce.size());
    Bytes proof(hmac.DigestSize());
    hmac.Final(proof.data());
    return proof;
}

// The stored form of a password with few iterations, so that the tests derive keys quickly.
std::string ProtectedForm(const std::string& password) {
    const Bytes salt = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    Bytes key(32);
    CryptoPP::PKCS5_PBKDF2_HMAC<CryptoPP::SHA256> derive;
    derive.DeriveKey(key.data(), key.size(), 0, reinterpret_cast<const BYTE*>(password.data()),
                     password.size(), salt.data(), salt.size(), 1000, 0);
    auto hex = [](const Bytes& bytes) {
        std::string text;
        for (BYTE b : bytes)
            text += fmt::format("{:02x}", b);
        return text;
    };
    return "$pbkdf2-sha256$1000$" + hex(salt) + "$" + hex(key);
}

class ConnectionPasswordTest : public ConnectionEnvironment {
protected:
    void MakeProtectedServer(const std::string& password) {
        MakeServer();
        m_package.SetServerPassword(ProtectedForm(password));
        ASSERT_TRUE(m_package.CheckServerPassword(password));
        m_kernel->GetPasswordCheck().SetFailureDelay(kDelay);
    }

    static std::optional<Challenge> AskChallenge(RawPeer& peer, DWORD processId) {
        if (!peer.Send(OutFrame(KernelMessage::PasswordChallenge).From(kPeerModule, processId)))
            return std::nullopt;
        std::optional<Frame> reply = peer.ReadFrame(KernelMessage::PasswordChallenge);
        if (!reply)
            return std::nullopt;
        EXPECT_EQ(reply->DestinationType(), kPeerModule);
        EXPECT_EQ(reply->DestinationProcess(), processId);
        auto body = reply->Message();
        Challenge challenge;
        *body >> challenge.required;
        if (challenge.required != 0)
            *body >> challenge.iterations >> challenge.salt >> challenge.nonce;
        EXPECT_EQ(body->GetBytesLeft(), 0u);
        return challenge;
    }

    // Sends a proof; the answer (accepted, attempts left) and when it came.
    static std::optional<std::pair<int, int>> Check(RawPeer& peer, DWORD processId, const Bytes& proof,
                                                    Clock::duration* took = nullptr) {
        auto message = std::make_unique<CMessage>(0, 0, 0, 0);
        *message << proof;
        Bytes body(message->GetData(), message->GetData() + message->GetDataLength());
        auto sent = Clock::now();
        if (!peer.Send(OutFrame(KernelMessage::PasswordCheck).From(kPeerModule, processId).Body(body)))
            return std::nullopt;
        std::optional<Frame> reply = peer.ReadFrame(KernelMessage::PasswordResult);
        if (!reply)
            return std::nullopt;
        if (took)
            *took = reply->arrived - sent;
        auto result = reply->Message();
        int accepted = -1, left = -1;
        *result >> accepted >> left;
        return std::make_pair(accepted, left);
    }

    // A synchronous request to probe 5; true when its answer came back.
    static bool Request(RawPeer& peer, DWORD processId, int value) {
        if (!peer.Send(OutFrame(kRequest).To(5).From(kPeerModule, processId).Synchronous().Body(Int(value))))
            return false;
        std::optional<Frame> reply = peer.ReadFrame(kRequest, std::chrono::milliseconds(10000));
        return reply.has_value();
    }
};

TEST_F(ConnectionPasswordTest, OnlyAPeerWithTheRightProofIsRouted) {
    MakeProtectedServer("secret");
    std::optional<Frame> configuration;
    auto peer = ConnectPeer(kPeerA, kOtherComputer, &configuration);
    ASSERT_TRUE(configuration);
    // The configuration says that a password is set, and nothing more.
    Bytes body = configuration->Body();
    std::string text(CPasswordCheck::kPasswordSetText);
    ASSERT_GE(body.size(), text.size() + 4);
    EXPECT_EQ(std::string(body.end() - text.size(), body.end()), text);
    EXPECT_EQ(GetDword(&body[body.size() - text.size() - 4]), text.size());
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    EXPECT_EQ(m_kernel->GetRemoteConnectionCount(), 1);

    // Before the check nothing of the peer reaches a module or changes the password.
    ASSERT_TRUE(peer->Send(OutFrame(kNote).To(5).From(kPeerModule, kPeerA).Body(Int(61))));
    auto change = std::make_unique<CMessage>(0, 0, 0, 0);
    *change << std::string("hijacked");
    Bytes changeBody(change->GetData(), change->GetData() + change->GetDataLength());
    ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::ModifyPassword).From(0, kPeerA).Body(changeBody)));
    std::optional<Challenge> challenge = AskChallenge(*peer, kPeerA);
    ASSERT_TRUE(challenge);
    ASSERT_EQ(challenge->required, 1);
    EXPECT_EQ(challenge->nonce.size(), CPasswordCheck::kNonceLength);
    // The stored salt and iterations, so the peer derives the stored key.
    EXPECT_EQ(challenge->iterations, 1000u);
    EXPECT_EQ(challenge->salt, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_FALSE(ProbeGotBeforeFence(5, 61, -1));
    EXPECT_TRUE(m_package.CheckServerPassword("secret"));

    // A wrong password is refused, late; the right proof for a nonce already answered too.
    Clock::duration took{};
    auto result = Check(*peer, kPeerA, Proof("Secret", *challenge), &took);
    EXPECT_EQ(result, std::make_optional(std::make_pair(0, 2)));
    EXPECT_GE(took, kDelay);
    result = Check(*peer, kPeerA, Proof("secret", *challenge), &took);
    EXPECT_EQ(result, std::make_optional(std::make_pair(0, 1)));
    EXPECT_GE(took, 2 * kDelay);  // the delay doubles with each failure of the computer

    // A fresh challenge answered right lets the peer in, at once.
    challenge = AskChallenge(*peer, kPeerA);
    ASSERT_TRUE(challenge);
    result = Check(*peer, kPeerA, Proof("secret", *challenge));
    EXPECT_EQ(result, std::make_optional(std::make_pair(1, CPasswordCheck::kAttempts)));
    // The helper a console uses computes the same proof.
    EXPECT_EQ(
        CPasswordCheck::ComputeProof("secret", challenge->iterations, challenge->salt, challenge->nonce),
        Proof("secret", *challenge));
    EXPECT_TRUE(Request(*peer, kPeerA, 62));

    // Now the peer may change the password.
    ASSERT_TRUE(peer->Send(OutFrame(KernelMessage::ModifyPassword).From(0, kPeerA).Body(changeBody)));
    EXPECT_TRUE(Request(*peer, kPeerA, 63));  // handled after the change
    EXPECT_TRUE(m_package.CheckServerPassword("hijacked"));
}

TEST_F(ConnectionPasswordTest, TheThirdRefusalEndsTheConnection) {
    MakeProtectedServer("secret");
    auto peer = ConnectPeer(kPeerA, kOtherComputer);
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionOpened));
    for (int left : {2, 1, 0}) {
        SCOPED_TRACE(left);
        std::optional<Challenge> challenge = AskChallenge(*peer, kPeerA);
        ASSERT_TRUE(challenge);
        EXPECT_EQ(Check(*peer, kPeerA, Proof("wrong", *challenge)),
                  std::make_optional(std::make_pair(0, left)));
    }
    EXPECT_TRUE(peer->WaitForEnd());
    ASSERT_TRUE(m_callback.WaitForCode(CKernelCallback::kWindowCodeConnectionClosed));
    EXPECT_EQ(m_kernel->GetRemoteConnectionCount(), 0);
    EXPECT_TRUE(WaitForOpenCount(m_openBefore));

    // A new connection from that computer starts with the delay where the last one left it.
    auto again = ConnectPeer(kPeerB, kOtherComputer);
    std::optional<Challenge> challenge = AskChallenge(*again, kPeerB);
    ASSERT_TRUE(challenge);
    Clock::duration took{};
    EXPECT_EQ(Check(*again, kPeerB, Proof("wrong", *challenge), &took),
              std::make_optional(std::make_pair(0, 2)));
    EXPECT_GE(took, 8 * kDelay);
}

// A server without a password asks nobody. A program of this computer (the console beside the
// server) is routed without the check; one that asks all the same (a remote console there) gets a
// challenge that only the right password answers.
TEST_F(ConnectionPasswordTest, ProgramsOfThisComputerAreRoutedButTheirPasswordIsChecked) {
    MakeServer();
    auto stranger = ConnectPeer(kPeerA, kOtherComputer);
    EXPECT_TRUE(Request(*stranger, kPeerA, 70));
    std::optional<Challenge> challenge = AskChallenge(*stranger, kPeerA);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->required, 0);

    m_package.SetServerPassword(ProtectedForm("secret"));
    m_kernel->GetPasswordCheck().SetFailureDelay(kDelay);
    auto neighbour = ConnectPeer(kPeerB, kLoopback);
    EXPECT_TRUE(Request(*neighbour, kPeerB, 71));
    challenge = AskChallenge(*neighbour, kPeerB);
    ASSERT_TRUE(challenge);
    ASSERT_EQ(challenge->required, 1);
    EXPECT_EQ(Check(*neighbour, kPeerB, Proof("wrongpass", *challenge)),
              std::make_optional(std::make_pair(0, 2)));
    // A proof without its challenge is refused too.
    EXPECT_EQ(Check(*neighbour, kPeerB, Proof("secret", *challenge)),
              std::make_optional(std::make_pair(0, 1)));
    challenge = AskChallenge(*neighbour, kPeerB);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(Check(*neighbour, kPeerB, Proof("secret", *challenge)),
              std::make_optional(std::make_pair(1, CPasswordCheck::kAttempts)));
    challenge = AskChallenge(*neighbour, kPeerB);
    ASSERT_TRUE(challenge);
    EXPECT_EQ(challenge->required, 0);
}

}  // namespace connection_password_test
