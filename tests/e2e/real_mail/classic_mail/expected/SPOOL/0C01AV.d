From sender Tue Dec 22 10:00:00 2026 remote from mailhost
X-Mailer: MIME::Lite 3.033 (F2.85; T2.24; A2.21; B3.16; Q3.16)
Date: Fri, 25 Dec 2026 09:28:20 +0000
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm16] MIME::Lite test


--_----------=_179819090066590

Hello,
see the files.

--_----------=_179819090066590
 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: brochure.pdf                                      
 
begin 644 brochure.pdf
M<R<VLTP[M>:ZXDX]55^(+>Z\7+HVC0VQO'"IZOP/YINYKIZSH;J%(NVGA##[
M.`!>J+??X0ZVONT`]W_#-`=_]4]6;"3>A,+Y_>$N`I:[%YXN1H`N)1`1S`$-
M'`:M\\N)66,^L30-G$:"TRV"&?.W/2^"K?"]6TC(L]/2-NW\,(7Z+9Q*%AFF
M2#M:*AF1,/3Z['FJ_-OR*6WY5QQRLR^,M\JB,"/#Y5>7_@[V#2KSWDO6_VS)
MJ")K:BYG?ZV3Q^1>9ZE<(2UXGU\2N#J?/6X_LVV_#IIE#9I1,&E-3^'9?S\]
MH&?04`T!N9F#*:LRPRD5#GL:_^P+F8]`)(V"SO=`Q+AACM[4J+KV!;:W2HGD
M5:V:/]H-2[6*7EC_72RZ)O<%IX`5^>L%`?^\4MQ6HX4KP'N\%BT=&A+GB`ZB
ML`Q<(Y_S0#*823;TH,<RP$G,.<^ZE_&VT>W!?//[VMS9#HLQ2%VG3L!<NU?4
M8*\RO6I?!I0^>JNK6DTH7:$VOF"(.@MLQ)X&%/<@4P$1L]W82+MV.*@]$S9Q
MARS1GW/:-YQ-FJ^1VX65S(MH<`UZ^?_O-W[F`3T'&:MI+]1BS(*__?^`$F(M
M^.^9DJ("ALO2(6!SQ7KS#-Z;7$?CVHC%4!]W#/;&3-+#!YOX2\Q_"E+G?4C3
MK#=M2LOH>K=\(#KN_^1-0*N2"P?6"O)@P7IM="WT_BN^-!B?BC4._W4(@!M4
M*)Z)5;'440JPN>%_AP>^S5K"-'11_N*M\5Z\2.&:&19KI/;-Z`\SSLQ.U2L.
M>(9DCBOW-U@28C[YOM+<%KCI?],.L.OHYB%_<>[4S=N[5*^MS2]C8@=W4J-8
MQ?^QDOX<2!X/FEEJE6O4!8:94S8\]/1:3>X(XMD5'4])9Z@#FO,@^,3[^"=[
9.(/NF):B$'R1A_.;O"7/ZE$M#*"`X>1C10``
`
end
