// parser.cpp: the recursive-descent parser that compiles a source chunk straight into function
// prototypes, driving the code generator.
#include <cstring>

#include "codegen.h"
#include "kfunc.h"
#include "kmem.h"
#include "kparse.h"
#include "kstring.h"
#include "ktable.h"
#include "lexer.h"

namespace {

// Compiles source text to prototypes in one pass, with no syntax tree: each grammar method reads
// tokens from the lexer state and emits code through the kuvcode_ calls as it goes. An expression
// travels as a kuv_ExprDesc that stays unplaced as long as possible, so the caller can still
// choose its register, result count or jumps. The function being compiled is the lexer state's fs,
// a chain through prev that openfunc extends and closefunc shortens. Active local number i lives
// in register i, and chunk restores this after each statement by setting freereg to nactive.
constexpr int kMaxWhileCondition = 100;
constexpr int kMaxListItems = 262143;
constexpr int kMaxNamedFields = 2147483645;
// Lies between the left priorities of * and / (7) and of ^ (10), so -x^2 is read as -(x^2) while
// -x*2 is read as (-x)*2.
constexpr int kUnaryPriority = 8;

// An operator is taken when its left priority exceeds the current limit, and its right priority
// becomes the limit for its second operand. Equal numbers associate to the left, and a smaller
// right number associates to the right.
struct Priority {
  int left, right;
};
// By kuv_BinOp.
constexpr Priority kPriority[] = {
    {6, 6}, {6, 6}, {7, 7}, {7, 7},          // + - * /
    {10, 9}, {5, 4},                          // ^ .. (right associative)
    {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3},  // ~= == < <= > >=
    {2, 2}, {1, 1}                            // and or
};

// One target of a multiple assignment.
struct AssignTarget {
  // Links to the target on its left. The nodes live in the stack frames of exprstat and
  // assignment, so the list is valid only during that recursion.
  AssignTarget *prev;
  kuv_ExprDesc v;
};

// Control of a table constructor.
struct ConstructorControl {
  // Held back until the next field or the closing brace is seen, because a call in last place must
  // keep its open result count.
  kuv_ExprDesc v;   // pending positional item
  kuv_ExprDesc *t;  // the table
  int nh;           // name-keyed fields
  int na;           // positional items
  int tostore;      // positional items waiting to be stored
};

// Recursive descent with one token of lookahead in normal use; the table constructor alone asks
// for a second. Syntax errors leave through calls that do not return, so the methods carry no
// error results and undo nothing on failure.
class Parser {
 public:
  explicit Parser(kuv_LexerState *ls) : ls_(ls) {}

  // A function must be open before parsing, since emitting needs an fs. The statement list also
  // stops at words such as end or until, so a stray one is caught by the test for the end of
  // input.
  kuv_FuncProto *mainchunk() {
    kuv_CodegenState mainfs;
    openfunc(&mainfs);
    next();
    chunk();
    if (ls_->t.kind != KUV_TK_EOS) error("<eof> expected");
    closefunc();
    return mainfs.f;
  }

 private:
  kuv_LexerState *ls_;

  kuv_CodegenState *fs() { return ls_->fs; }
  kuv_State *L() { return ls_->L; }
  int token() const { return ls_->t.kind; }
  void next() { kuvlex_next(ls_); }
  [[noreturn]] void error(const char *msg) { kuvlex_syntaxerror(ls_, msg); }

  // Nesting of statement lists, expression levels and assignment targets.
  void enterlevel() {
    // Bounds the parser's own recursion, so deeply nested source gives a syntax error instead of
    // exhausting the native stack. Each successful call must be paired with leavelevel.
    if (++ls_->nestlevel > KUV_MAX_LEVELS) error("too many syntax levels");
  }
  void leavelevel() { ls_->nestlevel--; }

  [[noreturn]] void errorexpected(int kind) {
    error(kuvlex_format(ls_, "`%s' expected", kuvlex_tokentext(ls_, kind)));
  }
  bool testnext(int kind) {
    if (token() != kind) return false;
    next();
    return true;
  }
  void check(int kind) {
    if (token() != kind) errorexpected(kind);
  }
  void checknext(int kind) {
    check(kind);
    next();
  }
  // Names the opening token and its line only when that line differs from the current one; on a
  // single line the short message is enough.
  void checkmatch(int what, int who, int where) {
    if (testnext(what)) return;
    if (where == ls_->line) errorexpected(what);
    const char *w = kuvlex_tokentext(ls_, what);
    const char *o = kuvlex_tokentext(ls_, who);
    error(kuvlex_format(ls_, "`%s' expected (to close `%s' at line %d)", w, o, where));
  }
  kuv_StringObj *checkname() {
    if (token() != KUV_TK_NAME) error("<name> expected");
    // The string has to be taken before next() replaces the current token.
    kuv_StringObj *s = ls_->t.value.str;
    next();
    return s;
  }
  void stringexpr(kuv_ExprDesc *e, kuv_StringObj *s) {
    kuv_initexpr(e, KUV_EXPR_CONST, kuvcode_stringconst(fs(), s));
  }
  void nameexpr(kuv_ExprDesc *e) { stringexpr(e, checkname()); }

  static bool blockfollow(int kind) {
    switch (kind) {
      case KUV_TK_ELSE:
      case KUV_TK_ELSEIF:
      case KUV_TK_END:
      case KUV_TK_UNTIL:
      case KUV_TK_EOS:
        return true;
      default:
        return false;
    }
  }

  // Local variables.

  kuv_LocalVar &localvar(int i) { return fs()->f->locals[fs()->actvar[i]]; }

  // Adds a debug record and returns its index. While the function is open p->nlocals is the
  // capacity and nlocvars the number used; closefunc makes the two equal. New slots are cleared
  // because growth may add more than one.
  int registerlocal(kuv_StringObj *name) {
    kuv_CodegenState *f = fs();
    kuv_FuncProto *p = f->f;
    if (f->nlocvars >= p->nlocals) {
      int old = p->nlocals;
      kuvmem_grow(L(), p->locals, p->nlocals, KUV_MAX_CODE, "too many local variables");
      for (int i = old; i < p->nlocals; i++) p->locals[i] = kuv_LocalVar{nullptr, 0, 0};
    }
    p->locals[f->nlocvars].name = name;
    return f->nlocvars++;
  }
  // Declares the n-th variable beyond the active ones without making it visible. Names are
  // declared first and activated later, so initialisers still see the outer variables.
  void newlocal(kuv_StringObj *name, int n) {
    kuvlex_checklimit(ls_, fs()->nactive + n + 1, KUV_MAX_LOCALS, "local variables");
    fs()->actvar[fs()->nactive + n] = registerlocal(name);
  }
  void newlocal(const char *name, int n) { newlocal(kuvstr_internz(L(), name), n); }
  void activatelocals(int n) {
    kuv_CodegenState *f = fs();
    f->nactive += n;
    // The scope of the new variables starts at the next instruction to be emitted. With nactive at
    // 5 after adding 2, this visits locals 3 and 4.
    for (; n > 0; n--) localvar(f->nactive - n).startpc = f->pc;
  }
  void removelocals(int tolevel) {
    kuv_CodegenState *f = fs();
    while (f->nactive > tolevel) localvar(--f->nactive).endpc = f->pc;
  }

  // Searches from the newest local to the oldest, so an inner declaration shadows an outer one of
  // the same name. Names are compared by pointer, and the returned index is also the register.
  static int searchlocal(kuv_CodegenState *f, kuv_StringObj *n) {
    for (int i = f->nactive - 1; i >= 0; i--)
      if (n == f->f->locals[f->actvar[i]].name) return i;
    return -1;
  }
  // Finds the block that declared the local: the innermost one whose nactive at entry is not above
  // level. With blocks entered at 0, 2 and 5 locals, local 3 belongs to the one entered at 2. No
  // block is flagged when the local belongs to the function's outermost level.
  static void markcaptured(kuv_CodegenState *f, int level) {
    kuv_BlockScope *bl = f->bl;
    while (bl && bl->nactive > level) bl = bl->previous;
    if (bl) bl->captured = true;
  }
  int indexupvalue(kuv_CodegenState *f, kuv_StringObj *name, const kuv_ExprDesc *v) {
    kuv_FuncProto *p = f->f;
    // Reuses an entry with the same source, so a variable mentioned many times in a function takes
    // a single upvalue slot. The kind is part of the match because register 3 and upvalue 3 of the
    // enclosing function are different variables.
    for (int i = 0; i < p->nupvals; i++)
      if (f->upvalues[i].kind == v->kind && f->upvalues[i].info == v->info) return i;
    kuvlex_checklimit(ls_, p->nupvals + 1, KUV_MAX_UPVALUES, "upvalues");
    if (p->nupvals >= p->nupvalnames) {
      int old = p->nupvalnames;
      kuvmem_grow(L(), p->upvalnames, p->nupvalnames, KUV_MAX_CODE, "");
      for (int i = old; i < p->nupvalnames; i++) p->upvalnames[i] = nullptr;
    }
    p->upvalnames[p->nupvals] = name;
    f->upvalues[p->nupvals] = kuv_UpvalDesc{v->kind, v->info};
    return p->nupvals++;
  }
  // Looks outwards through the enclosing functions, then builds the upvalue chain as the recursion
  // returns. For a local in register 3 used two functions further in, the middle function records
  // local 3 as an upvalue, and the inner one records that upvalue's index. base is true just for
  // the function where the name appears, whose own locals need no capture.
  void findvar(kuv_CodegenState *f, kuv_StringObj *n, kuv_ExprDesc *var, bool base) {
    if (f == nullptr) {
      kuv_initexpr(var, KUV_EXPR_GLOBAL, 0);
      return;
    }
    int v = searchlocal(f, n);
    if (v >= 0) {
      kuv_initexpr(var, KUV_EXPR_LOCAL, v);
      if (!base) markcaptured(f, v);
      return;
    }
    findvar(f->prev, n, var, false);
    if (var->kind == KUV_EXPR_GLOBAL) return;
    var->info = indexupvalue(f, n, var);
    var->kind = KUV_EXPR_UPVAL;
  }
  void singlevar(kuv_ExprDesc *var) {
    kuv_StringObj *name = checkname();
    findvar(fs(), name, var, true);
    // The constant is added to the current function, whose code will access the global, whatever
    // depth the search reached.
    if (var->kind == KUV_EXPR_GLOBAL) var->info = kuvcode_stringconst(fs(), name);
  }

  // Blocks and functions.

  void enterblock(kuv_BlockScope *bl, bool isloop) {
    kuv_CodegenState *f = fs();
    bl->breaklist = KUV_NO_JUMP;
    bl->isloop = isloop;
    bl->nactive = f->nactive;
    bl->captured = false;
    bl->previous = f->bl;
    f->bl = bl;
  }
  // Locals end before CLOSECELLS is emitted, and the block's breaks are directed to the point
  // after it. That is why breakstat emits its own CLOSECELLS for the inner blocks it jumps out of.
  void leaveblock() {
    kuv_CodegenState *f = fs();
    kuv_BlockScope *bl = f->bl;
    f->bl = bl->previous;
    removelocals(bl->nactive);
    if (bl->captured) kuvcode_emitabc(f, KUV_OP_CLOSECELLS, bl->nactive, 0, 0);
    f->freereg = f->nactive;
    kuvcode_jumpshere(f, bl->breaklist);
  }

  // Makes f the current function. The counters here track what is used, while the matching counts
  // in the prototype are array capacities until closefunc.
  void openfunc(kuv_CodegenState *f) {
    kuv_FuncProto *p = kuvfunc_newproto(L());
    f->f = p;
    f->prev = ls_->fs;
    f->ls = ls_;
    f->L = L();
    ls_->fs = f;
    f->pc = 0;
    f->lasttarget = 0;
    f->jpc = KUV_NO_JUMP;
    f->freereg = 0;
    f->nk = 0;
    f->np = 0;
    f->nlocvars = 0;
    f->nactive = 0;
    f->bl = nullptr;
    f->h = kuvtab_new(L(), 0, 0);
    p->source = ls_->source;
    p->maxstack = 2;
  }

  template <class T>
  void shrink(T *&v, int &count, int used) {
    v = kuvmem_resizevector(L(), v, static_cast<size_t>(count), static_cast<size_t>(used));
    count = used;
  }

  // A final LEAVE with B = 1, meaning no results, is emitted even after an explicit return, so
  // control cannot run past the end of the code. The arrays are then cut to their used lengths,
  // which turns the capacities into true counts.
  void closefunc() {
    kuv_CodegenState *f = fs();
    kuv_FuncProto *p = f->f;
    removelocals(0);
    kuvcode_emitabc(f, KUV_OP_LEAVE, 0, 1, 0);
    shrink(p->code, p->ncode, f->pc);
    shrink(p->lines, p->nlines, f->pc);
    shrink(p->consts, p->nconsts, f->nk);
    shrink(p->protos, p->nprotos, f->np);
    shrink(p->locals, p->nlocals, f->nlocvars);
    shrink(p->upvalnames, p->nupvalnames, p->nupvals);
    ls_->fs = f->prev;
  }

  // Runs with the enclosing function current again, so it must follow closefunc. MAKECLOSURE is
  // followed by one COPYREG or READUPVAL per upvalue, in upvalue order, whose B tells where the
  // captured variable is. These describe captures, and their A stays 0.
  void pushclosure(kuv_CodegenState *func, kuv_ExprDesc *v) {
    kuv_CodegenState *f = fs();
    kuv_FuncProto *p = f->f;
    if (f->np >= p->nprotos) {
      int old = p->nprotos;
      kuvmem_grow(L(), p->protos, p->nprotos, KUV_MAX_CONSTANTS, "constant table overflow");
      for (int i = old; i < p->nprotos; i++) p->protos[i] = nullptr;
    }
    p->protos[f->np++] = func->f;
    // The expression records the position of MAKECLOSURE, not of the capture instructions after
    // it, because its destination register is still to be filled in.
    kuv_initexpr(v, KUV_EXPR_PENDING, kuvcode_emitabx(f, KUV_OP_MAKECLOSURE, 0, f->np - 1));
    for (int i = 0; i < func->f->nupvals; i++) {
      int op = func->upvalues[i].kind == KUV_EXPR_LOCAL ? KUV_OP_COPYREG : KUV_OP_READUPVAL;
      kuvcode_emitabc(f, op, 0, func->upvalues[i].info, 0);
    }
  }

  // For function (a, b, ...) nparams is 2 and the hidden local arg takes register 2; arg is
  // activated after the count is stored, so it is not counted as a parameter. The limit is tested
  // before the count is narrowed to 8 bits.
  void parlist() {
    int nparams = 0;
    bool dots = false;
    if (token() != ')') {
      do {
        switch (token()) {
          case KUV_TK_DOTS:
            next();
            dots = true;
            break;
          case KUV_TK_NAME:
            newlocal(checkname(), nparams++);
            break;
          default:
            error("<name> or `...' expected");
        }
      } while (!dots && testnext(','));
    }
    kuv_CodegenState *f = fs();
    activatelocals(nparams);
    kuvlex_checklimit(ls_, f->nactive, KUV_MAX_PARAMS, "parameters");
    f->f->nparams = static_cast<uint8_t>(f->nactive);
    f->f->vararg = dots;
    if (dots) {
      newlocal("arg", 0);
      activatelocals(1);
    }
    // Takes registers for self as well, which body has activated but not yet given one.
    kuvcode_takeregs(f, f->nactive);
  }

  // The parameter self is declared before the list is read, so it gets register 0 and counts as a
  // parameter.
  void body(kuv_ExprDesc *e, bool needself, int line) {
    kuv_CodegenState nfs;
    openfunc(&nfs);
    nfs.f->linedefined = line;
    checknext('(');
    if (needself) {
      newlocal("self", 0);
      activatelocals(1);
    }
    parlist();
    checknext(')');
    chunk();
    checkmatch(KUV_TK_END, KUV_TK_FUNCTION, line);
    closefunc();
    pushclosure(&nfs, e);
  }

  // Expressions.

  int explist(kuv_ExprDesc *v) {
    int n = 1;
    expr(v);
    while (testnext(',')) {
      kuvcode_tonextreg(fs(), v);
      expr(v);
      n++;
    }
    return n;
  }

  // Expects the function in register f->info and puts the arguments directly above it. With base 4
  // and two arguments, freereg is 7, nparams is 7 - 5 = 2 and B is 3. C = 2 asks for one result
  // until kuvcode_setresults changes it.
  void funcargs(kuv_ExprDesc *f) {
    kuv_ExprDesc args;
    int line = ls_->line;
    switch (token()) {
      case '(':
        // A parenthesis on a new line could continue the call or start a statement, so it is
        // refused rather than guessed at.
        if (line != ls_->lastline) error("ambiguous syntax (function call x new statement)");
        next();
        if (token() == ')') {
          args.kind = KUV_EXPR_VOID;
        } else {
          explist(&args);
          kuvcode_setresults(fs(), &args, KUV_ALL_RESULTS);
        }
        checkmatch(')', '(', line);
        break;
      case '{':
        constructor(&args);
        break;
      case KUV_TK_STRING:
        stringexpr(&args, ls_->t.value.str);
        next();
        break;
      default:
        error("function arguments expected");
    }
    int base = f->info;
    int nparams;
    if (args.kind == KUV_EXPR_CALL) {
      nparams = KUV_ALL_RESULTS;
    } else {
      if (args.kind != KUV_EXPR_VOID) kuvcode_tonextreg(fs(), &args);
      nparams = fs()->freereg - (base + 1);
    }
    kuv_initexpr(f, KUV_EXPR_CALL, kuvcode_emitabc(fs(), KUV_OP_INVOKE, base, nparams + 1, 2));
    kuvcode_setline(fs(), line);
    // The call consumes the function and its arguments and leaves one result in the function's
    // register.
    fs()->freereg = base + 1;
  }

  void field(kuv_ExprDesc *v) {
    kuvcode_toanyreg(fs(), v);
    next();  // '.' or ':'
    kuv_ExprDesc key;
    nameexpr(&key);
    kuvcode_indexed(fs(), v, &key);
  }

  void bracketindex(kuv_ExprDesc *v) {
    next();  // '['
    expr(v);
    kuvcode_tovalue(fs(), v);
    checknext(']');
  }

  void prefixexp(kuv_ExprDesc *v) {
    switch (token()) {
      case '(': {
        int line = ls_->line;
        next();
        expr(v);
        checkmatch(')', '(', line);
        // Parentheses reduce their content to a single value, so a call inside them no longer
        // spreads into several results.
        kuvcode_resolve(fs(), v);
        return;
      }
      case KUV_TK_NAME:
        singlevar(v);
        return;
      default:
        error("unexpected symbol");
    }
  }

  void primaryexp(kuv_ExprDesc *v) {
    prefixexp(v);
    for (;;) {
      switch (token()) {
        case '.':
          field(v);
          break;
        case '[': {
          kuv_ExprDesc key;
          // The table goes to a register before the key is parsed, since the key's code may need
          // registers of its own.
          kuvcode_toanyreg(fs(), v);
          bracketindex(&key);
          kuvcode_indexed(fs(), v, &key);
          break;
        }
        case ':': {
          kuv_ExprDesc key;
          next();
          nameexpr(&key);
          kuvcode_methodprep(fs(), v, &key);
          funcargs(v);
          break;
        }
        case '(':
        case KUV_TK_STRING:
        case '{':
          kuvcode_tonextreg(fs(), v);
          funcargs(v);
          break;
        default:
          return;
      }
    }
  }

  // Stores the field at once, then gives back the registers of key and value, so positional items
  // waiting below stay consecutive. A bracketed key does not count towards nh and so adds nothing
  // to the size hint.
  void recfield(ConstructorControl *cc) {
    kuv_CodegenState *f = fs();
    int reg = f->freereg;
    kuv_ExprDesc key, val;
    if (token() == KUV_TK_NAME) {
      kuvlex_checklimit(ls_, cc->nh, kMaxNamedFields, "items in a constructor");
      cc->nh++;
      nameexpr(&key);
    } else {
      bracketindex(&key);
    }
    checknext('=');
    int rkkey = kuvcode_tooperand(f, &key);
    expr(&val);
    kuvcode_emitabc(f, KUV_OP_STOREINDEX, cc->t->info, rkkey, kuvcode_tooperand(f, &val));
    f->freereg = reg;
  }

  void listfield(ConstructorControl *cc) {
    expr(&cc->v);
    // The limit equals KUV_MAXARG_BX, since na - 1 becomes the Bx operand of a LISTFILL.
    kuvlex_checklimit(ls_, cc->na, kMaxListItems, "items in a constructor");
    cc->na++;
    cc->tostore++;
  }

  // Places the held item once another field follows it, which limits a call there to one value. A
  // full batch is flushed at 32 items: Bx is 31 and 31 AND 31, plus one, gives 32 values. This
  // also keeps long lists from using up the registers.
  void closelistfield(ConstructorControl *cc) {
    if (cc->v.kind == KUV_EXPR_VOID) return;
    kuvcode_tonextreg(fs(), &cc->v);
    cc->v.kind = KUV_EXPR_VOID;
    if (cc->tostore == KUV_LISTFILL_BATCH) {
      kuvcode_emitabx(fs(), KUV_OP_LISTFILL, cc->t->info, cc->na - 1);
      cc->tostore = 0;
      fs()->freereg = cc->t->info + 1;
    }
  }

  // Flushes the remaining items. With 40 items the last LISTFILL has Bx = 39, and 39 AND 31, plus
  // one, gives the 8 still waiting. In {1, x = 2} the item is already in its register, so v is
  // void although one value is waiting.
  void lastlistfield(ConstructorControl *cc) {
    if (cc->tostore == 0) return;
    kuv_CodegenState *f = fs();
    if (cc->v.kind == KUV_EXPR_CALL) {
      kuvcode_setresults(f, &cc->v, KUV_ALL_RESULTS);
      kuvcode_emitabx(f, KUV_OP_LISTFILLOPEN, cc->t->info, cc->na - 1);
    } else {
      if (cc->v.kind != KUV_EXPR_VOID) kuvcode_tonextreg(f, &cc->v);
      kuvcode_emitabx(f, KUV_OP_LISTFILL, cc->t->info, cc->na - 1);
    }
    f->freereg = cc->t->info + 1;
  }

  // Returns -1 for 0, so the caller's plus one encodes an empty hash part as 0; 5 fields give 2 +
  // 1 = 3.
  static int log2floor(unsigned x) {
    int r = -1;
    while (x) {
      x >>= 1;
      r++;
    }
    return r;
  }

  void constructor(kuv_ExprDesc *t) {
    kuv_CodegenState *f = fs();
    int line = ls_->line;
    // Emitted with zero sizes because the item counts are unknown until the closing brace; pc is
    // kept so that they can be filled in.
    int pc = kuvcode_emitabc(f, KUV_OP_MAKETABLE, 0, 0, 0);
    ConstructorControl cc;
    cc.na = cc.nh = cc.tostore = 0;
    cc.t = t;
    kuv_initexpr(t, KUV_EXPR_PENDING, pc);
    kuv_initexpr(&cc.v, KUV_EXPR_VOID, 0);
    // Fixes the table in a register first, so the positional items land in the registers directly
    // after it.
    kuvcode_tonextreg(f, t);
    checknext('{');
    do {
      testnext(';');
      if (token() == '}') break;
      closelistfield(&cc);
      switch (token()) {
        case KUV_TK_NAME:
          // A name alone may start either x = 1 or an expression such as x + 1, so the token after
          // it decides.
          kuvlex_lookahead(ls_);
          if (ls_->lookahead.kind != '=')
            listfield(&cc);
          else
            recfield(&cc);
          break;
        case '[':
          recfield(&cc);
          break;
        default:
          listfield(&cc);
          break;
      }
    } while (testnext(',') || testnext(';'));
    checkmatch('}', '{', line);
    lastlistfield(&cc);
    // The reference is taken after the fields are parsed, as growth of the code array could move
    // it. The array size is rounded up by the floating byte: 100 items are encoded as 39, which
    // reads back as 112.
    kuv_Instruction &i = f->f->code[pc];
    i = kuv_setb(i, kuv_int2fb(static_cast<unsigned>(cc.na)));
    i = kuv_setc(i, log2floor(static_cast<unsigned>(cc.nh)) + 1);
  }

  void simpleexp(kuv_ExprDesc *v) {
    switch (token()) {
      case KUV_TK_NUMBER:
        kuv_initexpr(v, KUV_EXPR_CONST, kuvcode_numberconst(fs(), ls_->t.value.num));
        break;
      case KUV_TK_STRING:
        stringexpr(v, ls_->t.value.str);
        break;
      case KUV_TK_NIL:
        kuv_initexpr(v, KUV_EXPR_NIL, 0);
        break;
      case KUV_TK_TRUE:
        kuv_initexpr(v, KUV_EXPR_TRUE, 0);
        break;
      case KUV_TK_FALSE:
        kuv_initexpr(v, KUV_EXPR_FALSE, 0);
        break;
      case '{':
        constructor(v);
        return;
      case KUV_TK_FUNCTION:
        next();
        body(v, false, ls_->line);
        return;
      default:
        primaryexp(v);
        return;
    }
    next();
  }

  static int unaryop(int kind) {
    if (kind == KUV_TK_NOT) return KUV_OPR_NOT;
    if (kind == '-') return KUV_OPR_MINUS;
    return KUV_OPR_NOUNOP;
  }
  static int binaryop(int kind) {
    switch (kind) {
      case '+': return KUV_OPR_ADD;
      case '-': return KUV_OPR_SUB;
      case '*': return KUV_OPR_MUL;
      case '/': return KUV_OPR_DIV;
      case '^': return KUV_OPR_POW;
      case KUV_TK_CONCAT: return KUV_OPR_CONCAT;
      case KUV_TK_NE: return KUV_OPR_NE;
      case KUV_TK_EQ: return KUV_OPR_EQ;
      case '<': return KUV_OPR_LT;
      case KUV_TK_LE: return KUV_OPR_LE;
      case '>': return KUV_OPR_GT;
      case KUV_TK_GE: return KUV_OPR_GE;
      case KUV_TK_AND: return KUV_OPR_AND;
      case KUV_TK_OR: return KUV_OPR_OR;
      default: return KUV_OPR_NOBINOP;
    }
  }

  // Parses operators with a left priority above limit and returns the first one it did not take,
  // which the caller's loop then tests. In a - b - c the operand after the first minus runs with
  // limit 6, refuses the second minus and so gives (a - b) - c. In a ^ b ^ c the limit is 9 and 10
  // is accepted, giving a ^ (b ^ c).
  int subexpr(kuv_ExprDesc *v, int limit) {
    enterlevel();
    int uop = unaryop(token());
    if (uop != KUV_OPR_NOUNOP) {
      next();
      subexpr(v, kUnaryPriority);
      kuvcode_unary(fs(), uop, v);
    } else {
      simpleexp(v);
    }
    int op = binaryop(token());
    while (op != KUV_OPR_NOBINOP && kPriority[op].left > limit) {
      kuv_ExprDesc v2;
      next();
      // Must run before the second operand is parsed: the left value has to be settled first, and
      // and/or need their jump ahead of the second operand's code.
      kuvcode_binaryleft(fs(), op, v);
      int nextop = subexpr(&v2, kPriority[op].right);
      kuvcode_binary(fs(), op, v, &v2);
      op = nextop;
    }
    leavelevel();
    return op;
  }

  void expr(kuv_ExprDesc *v) { subexpr(v, 0); }

  // Statements.

  void block() {
    kuv_BlockScope bl;
    enterblock(&bl, false);
    chunk();
    leaveblock();
  }

  // Uses of a local's register in earlier indexed targets go through a copy.
  void checkconflict(AssignTarget *lh, const kuv_ExprDesc *v) {
    // In t[i], i = 1, 2 the assignment to i happens first and would change the index of t[i]. The
    // earlier targets are redirected to a fresh register, and a copy of the local made before any
    // store fills it.
    kuv_CodegenState *f = fs();
    int extra = f->freereg;
    bool conflict = false;
    for (; lh; lh = lh->prev) {
      if (lh->v.kind != KUV_EXPR_INDEXED) continue;
      if (lh->v.info == v->info) {
        conflict = true;
        lh->v.info = extra;
      }
      if (lh->v.aux == v->info) {
        conflict = true;
        lh->v.aux = extra;
      }
    }
    if (conflict) {
      kuvcode_emitabc(f, KUV_OP_COPYREG, f->freereg, v->info, 0);
      kuvcode_takeregs(f, 1);
    }
  }

  // Makes nexps values fill nvars places. For local a, b, c = f() extra is 2, then 3 because the
  // call itself supplies a value; one register is already held, so two more are taken. Without a
  // call the missing places are set to nil.
  void adjustassign(int nvars, int nexps, kuv_ExprDesc *e) {
    kuv_CodegenState *f = fs();
    int extra = nvars - nexps;
    if (e->kind == KUV_EXPR_CALL) {
      extra++;
      if (extra <= 0) extra = 0;
      kuvcode_setresults(f, e, extra);
      if (extra > 1) kuvcode_takeregs(f, extra - 1);
    } else {
      if (e->kind != KUV_EXPR_VOID) kuvcode_tonextreg(f, e);
      if (extra > 0) {
        int reg = f->freereg;
        kuvcode_takeregs(f, extra);
        kuvcode_loadnil(f, reg, extra);
      }
    }
  }

  // Recurses to the rightmost target, which parses the expressions, then stores on the way back
  // from right to left. The check of the kind relies on the assignable kinds being adjacent in the
  // enumeration.
  void assignment(AssignTarget *lh, int nvars) {
    if (lh->v.kind < KUV_EXPR_LOCAL || lh->v.kind > KUV_EXPR_INDEXED) error("syntax error");
    if (testnext(',')) {
      AssignTarget nv;
      nv.prev = lh;
      primaryexp(&nv.v);
      if (nv.v.kind == KUV_EXPR_LOCAL) checkconflict(lh, &nv.v);
      enterlevel();
      assignment(&nv, nvars + 1);
      leavelevel();
    } else {
      kuv_ExprDesc e;
      checknext('=');
      int nexps = explist(&e);
      if (nexps == nvars) {
        kuvcode_setresults(fs(), &e, 1);
        // With equal counts the last value goes straight to the last target without a register of
        // its own. In a, b = 1, 2 the 2 is stored in b, and the 1 is then on top for a.
        kuvcode_store(fs(), &lh->v, &e);
        return;
      }
      adjustassign(nvars, nexps, &e);
      // Drops surplus values from the top: a, b = 1, 2, 3 leaves 2 as the highest register for b
      // and 1 below it for a.
      if (nexps > nvars) fs()->freereg -= nexps - nvars;
    }
    kuv_ExprDesc e;
    kuv_initexpr(&e, KUV_EXPR_INREG, fs()->freereg - 1);
    kuvcode_store(fs(), &lh->v, &e);
  }

  // Condition of if, repeat: returns its false list.
  int cond() {
    kuv_ExprDesc v;
    expr(&v);
    if (v.kind == KUV_EXPR_NIL) v.kind = KUV_EXPR_FALSE;
    kuvcode_jumpiffalse(fs(), &v);
    kuvcode_jumpshere(fs(), v.t);
    return v.f;
  }

  // Moves the condition behind the body, so an iteration needs one conditional jump back instead
  // of a test at the top and a jump at the bottom. The condition must be parsed first, so its code
  // is saved, removed and emitted again after the body.
  void whilestat(int line) {
    kuv_CodegenState *f = fs();
    kuv_Instruction condcode[kMaxWhileCondition];
    kuv_BlockScope bl;
    kuv_ExprDesc v;
    next();
    int whileinit = kuvcode_jump(f);
    int expinit = kuvcode_marktarget(f);
    expr(&v);
    // A constant here is a number or string and so counts as true; treating it as true avoids
    // testing it.
    if (v.kind == KUV_EXPR_CONST) v.kind = KUV_EXPR_TRUE;
    int lineexp = ls_->line;
    kuvcode_jumpiftrue(f, &v);
    // Jumps waiting for the next instruction would land on the body's first one once the condition
    // is removed. They leave the condition as false, so they join its exit list.
    kuvcode_joinjumps(f, &v.f, f->jpc);
    f->jpc = KUV_NO_JUMP;
    int sizeexp = f->pc - expinit;
    if (sizeexp > kMaxWhileCondition) error("`while' condition too complex");
    for (int i = 0; i < sizeexp; i++) condcode[i] = f->f->code[expinit + i];
    f->pc -= sizeexp;
    enterblock(&bl, true);
    checknext(KUV_TK_DO);
    int blockinit = kuvcode_marktarget(f);
    block();
    kuvcode_jumpshere(f, whileinit);
    // If the condition began at 10 and the body ends at 30, its code moves by 20 and so do the
    // heads of its jump lists. Jumps inside the condition are relative and stay right.
    int shift = f->pc - expinit;
    if (v.t != KUV_NO_JUMP) v.t += shift;
    if (v.f != KUV_NO_JUMP) v.f += shift;
    for (int i = 0; i < sizeexp; i++) kuvcode_emit(f, condcode[i], lineexp);
    checkmatch(KUV_TK_END, KUV_TK_WHILE, line);
    leaveblock();
    kuvcode_patchjumps(f, v.t, blockinit);
    kuvcode_jumpshere(f, v.f);
  }

  void repeatstat(int line) {
    kuv_CodegenState *f = fs();
    int init = kuvcode_marktarget(f);
    kuv_BlockScope bl;
    enterblock(&bl, true);
    next();
    // The body's block closes before the condition is parsed, so locals declared in the body are
    // not visible after until.
    block();
    checkmatch(KUV_TK_UNTIL, KUV_TK_REPEAT, line);
    int flist = cond();
    kuvcode_patchjumps(f, flist, init);
    leaveblock();
  }

  void exp1() {
    kuv_ExprDesc e;
    expr(&e);
    kuvcode_tonextreg(fs(), &e);
  }

  // Emits the step after the body, where prep enters the loop, so the first test comes before the
  // first iteration. The variables are activated before the loop block opens and so belong to
  // forstat's block; a captured one is closed after the loop, not per iteration.
  void forbody(int base, int line, int nvars, bool isnum, int prep) {
    kuv_CodegenState *f = fs();
    kuv_BlockScope bl;
    activatelocals(nvars);
    checknext(KUV_TK_DO);
    enterblock(&bl, true);
    int blockinit = kuvcode_marktarget(f);
    block();
    kuvcode_jumpshere(f, prep);
    if (isnum) {
      int step = kuvcode_emitasbx(f, KUV_OP_NUMSTEP, base, KUV_NO_JUMP);
      kuvcode_setline(f, line);
      kuvcode_setjump(f, step, blockinit);
    } else {
      kuvcode_emitabc(f, KUV_OP_ITERSTEP, base, 0, nvars - 3);
      kuvcode_setline(f, line);
      // ITERSTEP has no jump operand of its own, unlike NUMSTEP, so a separate JUMP leads back to
      // the body.
      kuvcode_patchjumps(f, kuvcode_jump(f), blockinit);
    }
    leaveblock();
  }

  // Keeps index, limit and step in base to base + 2. The parentheses in the two hidden names keep
  // source code from referring to them.
  void fornum(kuv_StringObj *varname, int line) {
    kuv_CodegenState *f = fs();
    int base = f->freereg;
    newlocal(varname, 0);
    newlocal("(for limit)", 1);
    newlocal("(for step)", 2);
    checknext('=');
    exp1();
    checknext(',');
    exp1();
    if (testnext(',')) {
      exp1();
    } else {
      kuvcode_emitabx(f, KUV_OP_LOADCONST, f->freereg, kuvcode_numberconst(f, 1));
      kuvcode_takeregs(f, 1);
    }
    // Control enters at NUMSTEP, so the index starts one step early: for i = 1, 10 it is first set
    // to 1 - 1 = 0.
    kuvcode_emitabc(f, KUV_OP_MINUS, base, base, base + 2);
    int prep = kuvcode_jump(f);
    forbody(base, line, 3, true, prep);
  }

  // Uses base for the generator, base + 1 for the state and base + 2 for the first named variable.
  // With k, v in pairs(t), nvars is 4, the call is adjusted to 4 results and ITERSTEP gets C = 1.
  void forlist(kuv_StringObj *indexname) {
    kuv_CodegenState *f = fs();
    kuv_ExprDesc e;
    int base = f->freereg;
    newlocal("(for generator)", 0);
    newlocal("(for state)", 1);
    newlocal(indexname, 2);
    int nvars = 3;
    while (testnext(',')) {
      newlocal(checkname(), nvars);
      nvars++;
    }
    checknext(KUV_TK_IN);
    int line = ls_->line;
    adjustassign(nvars, explist(&e), &e);
    kuvcode_checkregs(f, 3);
    int prep = kuvcode_emitasbx(f, KUV_OP_ITERPREP, base, KUV_NO_JUMP);
    forbody(base, line, nvars, false, prep);
  }

  void forstat(int line) {
    kuv_BlockScope bl;
    enterblock(&bl, false);
    next();
    kuv_StringObj *varname = checkname();
    switch (token()) {
      case '=':
        fornum(varname, line);
        break;
      case ',':
      case KUV_TK_IN:
        forlist(varname);
        break;
      default:
        error("`=' or `in' expected");
    }
    checkmatch(KUV_TK_END, KUV_TK_FOR, line);
    leaveblock();
  }

  int testthenblock() {
    next();  // if or elseif
    int flist = cond();
    checknext(KUV_TK_THEN);
    block();
    return flist;
  }

  // Each finished branch jumps to the end through escapelist. That jump is emitted before the
  // false list is directed here, so a failed test lands behind it, at the next branch. Without an
  // else the last false list goes to the end too.
  void ifstat(int line) {
    kuv_CodegenState *f = fs();
    int escapelist = KUV_NO_JUMP;
    int flist = testthenblock();
    while (token() == KUV_TK_ELSEIF) {
      kuvcode_joinjumps(f, &escapelist, kuvcode_jump(f));
      kuvcode_jumpshere(f, flist);
      flist = testthenblock();
    }
    if (token() == KUV_TK_ELSE) {
      kuvcode_joinjumps(f, &escapelist, kuvcode_jump(f));
      kuvcode_jumpshere(f, flist);
      next();
      block();
    } else {
      kuvcode_joinjumps(f, &escapelist, flist);
    }
    kuvcode_jumpshere(f, escapelist);
    checkmatch(KUV_TK_END, KUV_TK_IF, line);
  }

  void localfunc() {
    kuv_CodegenState *f = fs();
    kuv_ExprDesc v, b;
    newlocal(checkname(), 0);
    kuv_initexpr(&v, KUV_EXPR_LOCAL, f->freereg);
    kuvcode_takeregs(f, 1);
    // Activated before the body is compiled, so the function can call itself by name; localstat
    // activates after its expressions, so local x = x reads the outer x.
    activatelocals(1);
    body(&b, false, ls_->line);
    kuvcode_store(f, &v, &b);
    // For debug information the variable starts after the store, when its register really holds
    // the function.
    localvar(f->nactive - 1).startpc = f->pc;
  }

  void localstat() {
    int nvars = 0;
    int nexps;
    kuv_ExprDesc e;
    do {
      newlocal(checkname(), nvars++);
    } while (testnext(','));
    if (testnext('=')) {
      nexps = explist(&e);
    } else {
      e.kind = KUV_EXPR_VOID;
      nexps = 0;
    }
    adjustassign(nvars, nexps, &e);
    activatelocals(nvars);
  }

  bool funcname(kuv_ExprDesc *v) {
    bool needself = false;
    singlevar(v);
    while (token() == '.') field(v);
    if (token() == ':') {
      needself = true;
      field(v);
    }
    return needself;
  }

  void funcstat(int line) {
    kuv_ExprDesc v, b;
    next();
    bool needself = funcname(&v);
    body(&b, needself, line);
    kuvcode_store(fs(), &v, &b);
    // Attributes the store to the line where the statement began rather than to the line of its
    // end.
    kuvcode_setline(fs(), line);
  }

  void exprstat() {
    AssignTarget v;
    primaryexp(&v.v);
    if (v.v.kind == KUV_EXPR_CALL) {
      // A call used as a statement keeps no results. Any other expression must be the first target
      // of an assignment.
      kuvcode_setresults(fs(), &v.v, 0);
    } else {
      v.prev = nullptr;
      assignment(&v, 1);
    }
  }

  // LEAVE takes the first register and the count plus one. A single value may be returned from the
  // register it is already in, while several start at nactive, where explist placed them. A lone
  // call is turned into a tail call.
  void retstat() {
    kuv_CodegenState *f = fs();
    kuv_ExprDesc e;
    int first, nret;
    next();
    if (blockfollow(token()) || token() == ';') {
      first = nret = 0;
    } else {
      nret = explist(&e);
      if (e.kind == KUV_EXPR_CALL) {
        kuvcode_setresults(f, &e, KUV_ALL_RESULTS);
        if (nret == 1) {
          kuv_Instruction &i = kuvcode_instr(f, &e);
          i = kuv_setop(i, KUV_OP_TAILINVOKE);
        }
        first = f->nactive;
        nret = KUV_ALL_RESULTS;
      } else if (nret == 1) {
        first = kuvcode_toanyreg(f, &e);
      } else {
        kuvcode_tonextreg(f, &e);
        first = f->nactive;
      }
    }
    kuvcode_emitabc(f, KUV_OP_LEAVE, first, nret + 1, 0);
  }

  void breakstat() {
    kuv_CodegenState *f = fs();
    kuv_BlockScope *bl = f->bl;
    bool captured = false;
    next();
    // Collects the captured flags of the blocks inside the loop, since the jump skips the
    // CLOSECELLS at their ends. The loop block itself is not included because its own leaveblock
    // code comes with the exit.
    while (bl && !bl->isloop) {
      captured |= bl->captured;
      bl = bl->previous;
    }
    if (!bl) error("no loop to break");
    if (captured) kuvcode_emitabc(f, KUV_OP_CLOSECELLS, bl->nactive, 0, 0);
    kuvcode_joinjumps(f, &bl->breaklist, kuvcode_jump(f));
  }

  // Returns true for a statement that must end its list (return, break).
  bool statement() {
    int line = ls_->line;
    switch (token()) {
      case KUV_TK_IF:
        ifstat(line);
        return false;
      case KUV_TK_WHILE:
        whilestat(line);
        return false;
      case KUV_TK_DO:
        next();
        block();
        checkmatch(KUV_TK_END, KUV_TK_DO, line);
        return false;
      case KUV_TK_FOR:
        forstat(line);
        return false;
      case KUV_TK_REPEAT:
        repeatstat(line);
        return false;
      case KUV_TK_FUNCTION:
        funcstat(line);
        return false;
      case KUV_TK_LOCAL:
        next();
        if (testnext(KUV_TK_FUNCTION))
          localfunc();
        else
          localstat();
        return false;
      case KUV_TK_RETURN:
        retstat();
        return true;
      case KUV_TK_BREAK:
        breakstat();
        return true;
      default:
        exprstat();
        return false;
    }
  }

  void chunk() {
    enterlevel();
    bool last = false;
    while (!last && !blockfollow(token())) {
      last = statement();
      testnext(';');
      // Discards the statement's temporaries, leaving registers just for active locals.
      fs()->freereg = fs()->nactive;
    }
    leavelevel();
  }
};

}  // namespace

// The lexer state and the parser live for this call alone; the finished prototype is what remains.
// The nesting count must start at zero before any token is parsed.
kuv_FuncProto *kuvparse_chunk(kuv_State *L, kuv_ChunkStream *z, kuv_Buffer *buf) {
  kuv_LexerState ls;
  ls.buff = buf;
  ls.nestlevel = 0;
  kuvlex_setinput(L, &ls, z, kuvstr_internz(L, z->name));
  Parser parser(&ls);
  return parser.mainchunk();
}
