From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm07] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

See
 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: terms.pdf                                         
 
begin 644 terms.pdf
M,;Z-P]&[LF+Z61"E%DL,>!SOT&A31X'?P]NU,I=]*S*A.SRMRX+C99D=(_B2
MWV`.6-6`;;I64G%=[]+99]J'<WEM/`E_L2WF:?P<ARTZ=%/$_9@S,-G(/-(W
MB'[2I3>A]`Y[G-?%,,&-S1S;-L6*I,D6X85?%C8QG#ILWH@=^V:@SZ=36E?A
M>9-XWR#UFOML#\0&=YCIT;ZT:QJW`N\"U"+8.[7WX"VHJ2-H"9YJN(5P8:(_
M6M:YP+N\'$'B1&IR+G*Y>+&3N=])@9C<@/4'?K1/6D4I^<OW!2"_"U'8&.[B
M..;EH-)>+;/E@][VH'*@H9),Q9]&D!F$<><)`;=%8?'PO4*!E_D"96-"+7V:
MAC8(;CSJX*Z@,V)6\1]S/9Q;U8BC(,*IY>!P+GPX>>=RL/I!?LI7='BG8INQ
M,O-TBV]0A+[["\_?/.X_XTZ<*27E'KAKIE;3QUG4U!XQ@:IY3/8IQ$K]\1]6
H^4.+W>-/PG53&V#_J5L2Q(B7"CY_RYWY8(]X6:GLW,2WPK`._S?_G```
`
end
