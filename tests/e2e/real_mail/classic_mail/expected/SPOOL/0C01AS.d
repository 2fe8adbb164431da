From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Date: Fri, 25 Dec 2026 09:28:20 +0000
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm14] mutt test
Message-ID: <ay43NDkQm0pAwOjH@vm>


--Ch94ZVU+H5SN39+C

Hello,
see the files.

 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: slides.pdf                                        
 
begin 644 slides.pdf
MAX-@QQ0^GQNZ"CD\.@BP2!)-7DY.T1$(53-Y!Q>63GLH8A8Y9$+I<1D&?KWW
M-F"X=%'Y<(D(P'.D0#@3G?5OQC_>*`2_-!@:K76W[Q>-&&MO*RL2#LLF]-$@
MBWUZQE*KM*/O@[T=.#0*IOI=T;@@LY_6^C]!$[."ZQP`5FTZLOCV<D-P>C1B
M^IZP"G&GF6PR@`U;YFLV9#NZL[SF%7\)VW19'Q`H1R#0!V!S1L6FX6<&^"(&
MN1(",FU@G8*PH4-C/C%HJ<V&_KU6X8^!(LQ$XEZ!KQ;&K]E+,JQ@4C+(92#.
MAFHMG[@'I;;QR+Y#D$G6F!'HSQD1^"SR>%V?%]."L8,\4X5U1^@O9U_8YK6O
MIU^4G;B=9U[*X8DT5S.F/@C(QU&=Z"'F)"E/+%">KV_DAO)(L.+$SPPS,3M=
M7O`A"*"0";2,7HMKO5,$/:0X,S:8PA_2BEAF_8!W17D4?Q&"%B''S3(IO`Y5
M.N)_6X?ZZ40.840%-A(R07@3ZP<V[N6'AB$AL!%DW"LB%Z;8+V-I70WCBK]D
MO1;<P$)99\R[>$B&H8W>TD]&<G`4Z&C`I,5];3RW#U&9KMG,7(9-*#QORX/8
M[>(J#C%,=4[FX49ZH4]G&,;2SWE_MJ2LOF*:^;:&&5<C+!R=)7KA*G]I]0".
MTW3<PX;:#$"PN#%26?<Y=U`**_\;:"4+)#;W6AQ9,$^$8HMOI/E13I3(!<X'
MJ)D;<X:^MSGK%2\R,S)L/23_6+<%_DLPC/1*_\^SRRT'HGC",Y.(T2+(>&--
M[I9ZDT]XQ4Z_,C^"=U^V'_QOV8F!H+"UB8H5-[E#&1-US`2NAH(<8?7%0/\Q
M)!4!'.+"\BB+++HKS;D99)S0O7'Y!YZ??TR_I-;=HMQCMM+'H']4V?/:,_/A
9:('=NEY@%B+$E7V/BJ[U!BS!CI^<.*M9@```
`
end
