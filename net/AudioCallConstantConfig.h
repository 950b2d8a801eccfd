/*
 * Holds compile-time strings in two groups: longer texts for requests and responses, and short
 * words under ACTION_TYPE_.
 */
#pragma once
// Texts of call actions.
class AudioCallConstantConfig {
public:
    static constexpr const char* ACTION_SEND_AUDIO_CALL_REQUEST = "sendAudioCallRequest";
    // Differs from ACTION_SEND_AUDIO_CALL_RESP only in its verb, so the two are easy to swap.
    static constexpr const char* ACTION_CONFIRM_AUDIO_CALL_RESP = "confirmAudioCallResponse";
    static constexpr const char* ACTION_WAITING_RESP = "sendWaitingResponse";
    // Unlike its neighbours, the constant's name does not mirror its text.
    static constexpr const char* ACTION_WAITING_BUSY = "sendBusyResponse";
    static constexpr const char* ACTION_SEND_AUDIO_CALL_RESP = "sendAudioCallResponse";
    static constexpr const char* ACTION_TYPE_CONNECT = "connect";
    static constexpr const char* ACTION_TYPE_BUSY = "busy";
    static constexpr const char* ACTION_TYPE_HANG_UP = "hangUp";
    static constexpr const char* ACTION_TYPE_WAITING = "waiting";
    static constexpr const char* ACTION_TYPE_AGREE = "agree";
    static constexpr const char* ACTION_TYPE_REFUSE = "refuse";
    // The text is just the outcome, without the AUDIO_CALL part of the name.
    static constexpr const char* ACTION_TYPE_AUDIO_CALL_SUCCESS = "success";
    static constexpr const char* ACTION_TYPE_AUDIO_CALL_FAILED = "failed";
};
