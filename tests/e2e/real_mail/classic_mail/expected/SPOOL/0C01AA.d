From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm01] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============3631812512396177649==

Hello,
the files are attached.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: a.pdf                                             
 
begin 644 a.pdf
MX?][8M?ISP&:N#FN\\0,\9(C'+I\\?#?!2_%9TV4J>Z]=0\KFAV-L(NE'@5"
M=_&G/GT^2N?!G3J!:ST*`7DUH3`"OR)>`-<=JSI)BKCZK:WIQ?5[K6+8N^>>
M.=FG7U[85,3.'XD#_8B4/6L3>X@_<R,+9"%6%MJGQ2.(:48''?&<#)PC$E0I
M5]>"C\:X^DG'#V4FE00>,!"4`:S_2*S6$GV(4DB8>_&8$(FY]/QW54)5],Y4
MIQ_3_")EML=8LR;G2[E?UXP"NQ,D%6%+VTJ;"HT1+E'5S6*#'"N&`<+H9J>.
MPS:E\N5>ZM;:*(%A-WE#0(THI#-\,3I7?#$#9(KLS5P`\P1@4$H_@&$CO?3+
ME#6F3!))5/-W?T)M,_S#PD6)`6>XK&&=&F,SD5LL&O2+G#TCB<PH6Z57_;J`
MQK,V7Z"=,#:+(O<+\K.D2_5EUBWW!EO*YE"K&C6L]6[(P_7]_M4F3]1E:700
MPL'$L^][]M.'E\:,B'8;(%;K4%JXSX=J[3B-AP_?DB4G^"5E(0=1)Y]%/%)G
M<AJ,;PL;M0/L)>FVHN+5^!?+H+M[/25J:KE\CIK.%Q>$-PX:!N:9H7HO.VOI
MOY&5M.H8&5E>'M(@C@J?#03-M-+)4&#]9R>&OXI&]KSW_+Z`,T2:'LVV,F2B
M:_@W7/_,9@Z.O1`:F\5[AVORD_Z>7R(3MYQX:7NU-J;"9GW+Z;V,DM&"L%;&
M->A@HSTC8@0LXG[*J^FQ;LBGNI!")NJC)-,[#\<E--]U@OT.#1!=B>TDPFK-
MI#Q*:HQ^NL[!N<,D6$V,4-!O)O[*X!;:@\0&)[D4WG\IA=/1X=/`,WJM*(W*
M%.K?\L8H$H14_ML[/S@R$$EXR=E8IMY-L;NCOK%N!:M[')J;1YZ,;FV*.]P>
9UZ::VW#F(ZD$"%(2YH6VA`#'DDO0UY(TN```
`
end
