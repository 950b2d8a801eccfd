#pragma once
// Kept from the scene scripts; it has no members and nothing uses it.
class EnumDate {};
