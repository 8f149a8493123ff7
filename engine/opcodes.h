// opcodes.h: the instruction word of the virtual machine and its 35 opcodes, shared by the
// machine, the code generator, the code verifier and the chunk reader.
#ifndef KUV_OPCODES_H
#define KUV_OPCODES_H

#include <cstdint>

typedef uint32_t kuv_Instruction;

// Field layout: opcode 0-5, C 6-14, B 15-23, A 24-31, Bx = B:C (6-23), sBx = Bx - bias.
inline constexpr int KUV_SIZE_OP = 6;
inline constexpr int KUV_SIZE_A = 8;
inline constexpr int KUV_SIZE_B = 9;
inline constexpr int KUV_SIZE_C = 9;
inline constexpr int KUV_SIZE_BX = KUV_SIZE_B + KUV_SIZE_C;
inline constexpr int KUV_POS_C = KUV_SIZE_OP;
inline constexpr int KUV_POS_B = KUV_POS_C + KUV_SIZE_C;
inline constexpr int KUV_POS_A = KUV_POS_B + KUV_SIZE_B;
inline constexpr int KUV_POS_BX = KUV_POS_C;
inline constexpr int KUV_MAXARG_A = (1 << KUV_SIZE_A) - 1;
inline constexpr int KUV_MAXARG_B = (1 << KUV_SIZE_B) - 1;
inline constexpr int KUV_MAXARG_C = (1 << KUV_SIZE_C) - 1;
inline constexpr int KUV_MAXARG_BX = (1 << KUV_SIZE_BX) - 1;
inline constexpr int KUV_MAXARG_SBX = KUV_MAXARG_BX >> 1;  // 131071, the sBx bias

// RK operands: values from this index up address constants; also the most registers a
// function may use.
inline constexpr int KUV_RK_CONST = 250;
inline constexpr int KUV_MAXSTACK = 250;
// Values a LISTFILL moves at most in one instruction (Bx AND 31, plus one).
inline constexpr int KUV_LISTFILL_BATCH = 32;

// X(name, mode): the opcode list in number order.
#define KUV_OPCODE_LIST(X) \
  X(COPYREG, 0x24)         \
  X(LOADCONST, 0x61)       \
  X(LOADBOOLEAN, 0x20)     \
  X(NILRANGE, 0x24)        \
  X(READUPVAL, 0x20)       \
  X(READGLOBAL, 0x61)      \
  X(INDEX, 0x34)           \
  X(WRITEGLOBAL, 0x41)     \
  X(WRITEUPVAL, 0x00)      \
  X(STOREINDEX, 0x18)      \
  X(MAKETABLE, 0x20)       \
  X(METHODPREP, 0x34)      \
  X(PLUS, 0x38)            \
  X(MINUS, 0x38)           \
  X(TIMES, 0x38)           \
  X(DIVIDE, 0x38)          \
  X(POWER, 0x38)           \
  X(NEGATE, 0x24)          \
  X(LOGICNOT, 0x24)        \
  X(JOIN, 0x34)            \
  X(JUMP, 0x02)            \
  X(TESTEQUAL, 0x98)       \
  X(TESTLESS, 0x98)        \
  X(TESTLESSEQ, 0x98)      \
  X(TESTCOPY, 0xA4)        \
  X(INVOKE, 0x00)          \
  X(TAILINVOKE, 0x00)      \
  X(LEAVE, 0x00)           \
  X(NUMSTEP, 0x02)         \
  X(ITERSTEP, 0x80)        \
  X(ITERPREP, 0x02)        \
  X(LISTFILL, 0x01)        \
  X(LISTFILLOPEN, 0x01)    \
  X(CLOSECELLS, 0x00)      \
  X(MAKECLOSURE, 0x21)

enum kuv_OpCode {
#define KUV_OP_ENUM(name, mode) KUV_OP_##name,
  KUV_OPCODE_LIST(KUV_OP_ENUM)
#undef KUV_OP_ENUM
      KUV_NUM_OPCODES
};
static_assert(KUV_NUM_OPCODES == 35, "the instruction set has 35 opcodes");

// X(name, general): the machine's internal forms, numbered after the 35. Each is its general
// instruction with operands B and C known to be registers (RR) or B a register and C a constant
// (RK), or its key operand a string constant (KS) or a register (R). They are chosen when a prototype is loaded and never appear in a chunk: a dump writes
// the general form, and the chunk reader and the verifier reject them.
#define KUV_INTERNAL_OPCODE_LIST(X) \
  X(PLUS_RR, PLUS)                  \
  X(PLUS_RK, PLUS)                  \
  X(MINUS_RR, MINUS)                \
  X(MINUS_RK, MINUS)                \
  X(TIMES_RR, TIMES)                \
  X(TIMES_RK, TIMES)                \
  X(DIVIDE_RR, DIVIDE)              \
  X(DIVIDE_RK, DIVIDE)              \
  X(TESTEQUAL_RR, TESTEQUAL)        \
  X(TESTEQUAL_RK, TESTEQUAL)        \
  X(TESTLESS_RR, TESTLESS)          \
  X(TESTLESS_RK, TESTLESS)          \
  X(TESTLESSEQ_RR, TESTLESSEQ)      \
  X(TESTLESSEQ_RK, TESTLESSEQ)      \
  X(INDEX_KS, INDEX)                \
  X(STOREINDEX_KS, STOREINDEX)      \
  X(METHODPREP_KS, METHODPREP)      \
  X(INDEX_R, INDEX)                 \
  X(STOREINDEX_R, STOREINDEX)       \
  X(STOREINDEX_KSR, STOREINDEX)

enum kuv_InternalOpCode {
  KUV_OP_LAST_GENERAL = KUV_NUM_OPCODES - 1,
#define KUV_OP_ENUM(name, general) KUV_OP_##name,
  KUV_INTERNAL_OPCODE_LIST(KUV_OP_ENUM)
#undef KUV_OP_ENUM
      KUV_OP_END_INTERNAL
};
inline constexpr int KUV_NUM_ALL_OPCODES = KUV_OP_END_INTERNAL;
static_assert(KUV_NUM_ALL_OPCODES <= 64, "every opcode fits the 6-bit field");

inline constexpr uint8_t kuv_generalops[KUV_NUM_ALL_OPCODES - int{KUV_NUM_OPCODES}] = {
#define KUV_OP_GENERAL(name, general) KUV_OP_##general,
    KUV_INTERNAL_OPCODE_LIST(KUV_OP_GENERAL)
#undef KUV_OP_GENERAL
};

// The general opcode of op (op itself unless it is an internal form).
constexpr int kuv_generalop(int op) {
  return op >= KUV_NUM_OPCODES && op < KUV_NUM_ALL_OPCODES ? kuv_generalops[op - KUV_NUM_OPCODES]
                                                           : op;
}

// Opcode-mode bits.
enum {
  KUV_FORMAT_ABC = 0,
  KUV_FORMAT_ABX = 1,
  KUV_FORMAT_ASBX = 2,
  KUV_MODE_FORMAT = 0x03,
  KUV_MODE_BREG = 0x04,
  KUV_MODE_BRK = 0x08,
  KUV_MODE_CRK = 0x10,
  KUV_MODE_SETA = 0x20,
  KUV_MODE_KBX = 0x40,
  KUV_MODE_TEST = 0x80
};

inline constexpr uint8_t kuv_opmodes[KUV_NUM_OPCODES] = {
#define KUV_OP_MODE(name, mode) mode,
    KUV_OPCODE_LIST(KUV_OP_MODE)
#undef KUV_OP_MODE
};

inline constexpr const char *kuv_opnames[KUV_NUM_OPCODES] = {
#define KUV_OP_NAME(name, mode) #name,
    KUV_OPCODE_LIST(KUV_OP_NAME)
#undef KUV_OP_NAME
};

constexpr int kuv_opformat(int op) { return kuv_opmodes[op] & KUV_MODE_FORMAT; }
constexpr bool kuv_optest(int op, int bit) { return (kuv_opmodes[op] & bit) != 0; }

// Field access.
constexpr int kuv_getop(kuv_Instruction i) { return static_cast<int>(i & 0x3F); }
constexpr int kuv_geta(kuv_Instruction i) { return static_cast<int>(i >> KUV_POS_A); }
constexpr int kuv_getb(kuv_Instruction i) {
  return static_cast<int>((i >> KUV_POS_B) & KUV_MAXARG_B);
}
constexpr int kuv_getc(kuv_Instruction i) {
  return static_cast<int>((i >> KUV_POS_C) & KUV_MAXARG_C);
}
constexpr int kuv_getbx(kuv_Instruction i) {
  return static_cast<int>((i >> KUV_POS_BX) & KUV_MAXARG_BX);
}
constexpr int kuv_getsbx(kuv_Instruction i) { return kuv_getbx(i) - KUV_MAXARG_SBX; }

constexpr kuv_Instruction kuv_mkabc(int op, int a, int b, int c) {
  return static_cast<kuv_Instruction>(op) | (static_cast<kuv_Instruction>(a) << KUV_POS_A) |
         (static_cast<kuv_Instruction>(b) << KUV_POS_B) |
         (static_cast<kuv_Instruction>(c) << KUV_POS_C);
}
constexpr kuv_Instruction kuv_mkabx(int op, int a, int bx) {
  return static_cast<kuv_Instruction>(op) | (static_cast<kuv_Instruction>(a) << KUV_POS_A) |
         (static_cast<kuv_Instruction>(bx) << KUV_POS_BX);
}
constexpr kuv_Instruction kuv_mkasbx(int op, int a, int sbx) {
  return kuv_mkabx(op, a, sbx + KUV_MAXARG_SBX);
}

constexpr kuv_Instruction kuv_setop(kuv_Instruction i, int op) {
  return (i & ~0x3Fu) | static_cast<kuv_Instruction>(op);
}
constexpr kuv_Instruction kuv_seta(kuv_Instruction i, int a) {
  return (i & ~(0xFFu << KUV_POS_A)) | (static_cast<kuv_Instruction>(a) << KUV_POS_A);
}
constexpr kuv_Instruction kuv_setb(kuv_Instruction i, int b) {
  return (i & ~(static_cast<kuv_Instruction>(KUV_MAXARG_B) << KUV_POS_B)) |
         (static_cast<kuv_Instruction>(b) << KUV_POS_B);
}
constexpr kuv_Instruction kuv_setc(kuv_Instruction i, int c) {
  return (i & ~(static_cast<kuv_Instruction>(KUV_MAXARG_C) << KUV_POS_C)) |
         (static_cast<kuv_Instruction>(c) << KUV_POS_C);
}
constexpr kuv_Instruction kuv_setbx(kuv_Instruction i, int bx) {
  return (i & ~(static_cast<kuv_Instruction>(KUV_MAXARG_BX) << KUV_POS_BX)) |
         (static_cast<kuv_Instruction>(bx) << KUV_POS_BX);
}
constexpr kuv_Instruction kuv_setsbx(kuv_Instruction i, int sbx) {
  return kuv_setbx(i, sbx + KUV_MAXARG_SBX);
}

constexpr bool kuv_isk(int x) { return x >= KUV_RK_CONST; }

// Floating byte: the array-size operand of MAKETABLE.
constexpr int kuv_fb2int(int b) { return (b & 7) << (b >> 3); }
constexpr int kuv_int2fb(unsigned n) {
  int e = 0;
  while (n > 7) {
    n = (n + 1) >> 1;
    e++;
  }
  return (e << 3) | static_cast<int>(n);
}
static_assert(kuv_int2fb(100) == 39 && kuv_fb2int(39) == 112, "floating byte");

#endif
